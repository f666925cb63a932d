#include "tools/music/xm_writer.h"

#include <algorithm>
#include <cstring>

namespace music {
namespace {

// Song header size counted from its own size field (offset 60): 20 bytes of fields plus the
// 256-entry order table.
constexpr uint32_t kSongHeaderSize = 276;
constexpr uint32_t kPatternHeaderSize = 9;
// Instrument header with samples: name/type/count (29 bytes) and the extended part up to and
// including the 22 reserved bytes after the fadeout.
constexpr uint32_t kInstrumentHeaderSize = 263;
constexpr uint32_t kSampleHeaderSize = 40;

class ByteWriter {
  public:
    explicit ByteWriter(std::vector<uint8_t>* out) : out_(out) {}
    void U8(uint32_t v) { out_->push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    // Fixed-width text field padded with zeros; longer text is cut.
    void Text(const std::string& text, size_t width) {
        for (size_t i = 0; i < width; ++i) {
            U8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        }
    }
    void Zeros(size_t count) { out_->insert(out_->end(), count, 0); }
    size_t Size() const { return out_->size(); }
    void PatchU16(size_t at, uint32_t v) {
        (*out_)[at] = static_cast<uint8_t>(v & 0xFF);
        (*out_)[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }

  private:
    std::vector<uint8_t>* out_;
};

bool Fail(std::string* error, const std::string& message) {
    if (error) {
        *error = message;
    }
    return false;
}

bool Validate(const audio::Module& m, std::string* error) {
    if (m.channels < 1 || m.channels > audio::kMaxChannels) {
        return Fail(error, "channel count out of range");
    }
    if (m.orders.empty() || m.orders.size() > 256) {
        return Fail(error, "order count out of range");
    }
    if (m.restartPosition >= m.orders.size()) {
        return Fail(error, "restart position past the orders");
    }
    if (m.patterns.empty() || m.patterns.size() > 256) {
        return Fail(error, "pattern count out of range");
    }
    for (uint8_t order : m.orders) {
        if (order >= m.patterns.size()) {
            return Fail(error, "order names a missing pattern");
        }
    }
    for (const audio::Pattern& p : m.patterns) {
        if (p.rows < 1 || p.rows > audio::kMaxRows ||
            p.cells.size() != size_t{p.rows} * m.channels) {
            return Fail(error, "pattern rows or cell count wrong");
        }
    }
    if (m.instruments.size() > 128) {
        return Fail(error, "more than 128 instruments");
    }
    for (const audio::Instrument& ins : m.instruments) {
        if (ins.samples.size() > 16) {
            return Fail(error, "more than 16 samples in an instrument");
        }
        for (const audio::Sample& s : ins.samples) {
            uint64_t end = uint64_t{s.loopStart} + s.loopLength;
            if (end > s.data.size() || s.data.size() > 0x7FFFFFFF / 2) {
                return Fail(error, "sample loop or length out of range");
            }
        }
        if (ins.volumeEnvelope.pointCount > audio::kMaxEnvelopePoints ||
            ins.panningEnvelope.pointCount > audio::kMaxEnvelopePoints) {
            return Fail(error, "envelope with more than 12 points");
        }
    }
    return true;
}

void WriteHeader(const audio::Module& m, ByteWriter& w) {
    w.Text("Extended Module: ", 17);
    w.Text(m.title, 20);
    w.U8(0x1A);
    w.Text(m.tracker, 20);
    w.U16(0x0104);
    w.U32(kSongHeaderSize);
    w.U16(static_cast<uint32_t>(m.orders.size()));
    w.U16(m.restartPosition);
    w.U16(m.channels);
    w.U16(static_cast<uint32_t>(m.patterns.size()));
    w.U16(static_cast<uint32_t>(m.instruments.size()));
    w.U16(m.linearFrequencies ? 1 : 0);
    w.U16(m.initialSpeed);
    w.U16(m.initialTempo);
    for (size_t i = 0; i < 256; ++i) {
        w.U8(i < m.orders.size() ? m.orders[i] : 0);
    }
}

void WriteCell(const audio::Cell& c, ByteWriter& w) {
    uint8_t mask = (c.note ? 0x01 : 0) | (c.instrument ? 0x02 : 0) | (c.volume ? 0x04 : 0) |
                   (c.effect ? 0x08 : 0) | (c.param ? 0x10 : 0);
    if (mask == 0x1F) {
        // Every field present: the unpacked form is one byte shorter than mask + fields.
        w.U8(c.note);
        w.U8(c.instrument);
        w.U8(c.volume);
        w.U8(c.effect);
        w.U8(c.param);
        return;
    }
    w.U8(0x80 | mask);
    if (c.note)
        w.U8(c.note);
    if (c.instrument)
        w.U8(c.instrument);
    if (c.volume)
        w.U8(c.volume);
    if (c.effect)
        w.U8(c.effect);
    if (c.param)
        w.U8(c.param);
}

void WritePattern(const audio::Pattern& p, ByteWriter& w) {
    w.U32(kPatternHeaderSize);
    w.U8(0);  // packing type
    w.U16(p.rows);
    size_t sizeAt = w.Size();
    w.U16(0);  // packed size, patched below
    size_t start = w.Size();
    // Always store the data, even for an all-empty pattern: a packed size of 0 means "64 empty
    // rows" to readers, which would be wrong for any other row count.
    for (const audio::Cell& c : p.cells) {
        WriteCell(c, w);
    }
    w.PatchU16(sizeAt, static_cast<uint32_t>(w.Size() - start));
}

uint8_t EnvelopeType(const audio::Envelope& e) {
    return (e.enabled ? 1 : 0) | (e.sustain ? 2 : 0) | (e.loop ? 4 : 0);
}

void WriteEnvelopePoints(const audio::Envelope& e, ByteWriter& w) {
    for (int i = 0; i < audio::kMaxEnvelopePoints; ++i) {
        w.U16(i < e.pointCount ? e.points[i].tick : 0);
        w.U16(i < e.pointCount ? e.points[i].value : 0);
    }
}

uint8_t SampleType(const audio::Sample& s) {
    uint8_t loop = 0;
    if (s.loopLength > 0) {
        loop =
            s.loop == audio::LoopType::PingPong ? 2 : (s.loop == audio::LoopType::Forward ? 1 : 0);
    }
    return static_cast<uint8_t>(loop | 0x10);  // bit 4: 16-bit data
}

void WriteInstrument(const audio::Instrument& ins, ByteWriter& w) {
    if (ins.samples.empty()) {
        w.U32(29);
        w.Text(ins.name, 22);
        w.U8(0);
        w.U16(0);
        return;
    }
    w.U32(kInstrumentHeaderSize);
    w.Text(ins.name, 22);
    w.U8(0);  // type, always 0
    w.U16(static_cast<uint32_t>(ins.samples.size()));
    w.U32(kSampleHeaderSize);
    for (uint8_t key : ins.keyMap) {
        w.U8(key);
    }
    WriteEnvelopePoints(ins.volumeEnvelope, w);
    WriteEnvelopePoints(ins.panningEnvelope, w);
    const audio::Envelope& v = ins.volumeEnvelope;
    const audio::Envelope& p = ins.panningEnvelope;
    w.U8(v.pointCount);
    w.U8(p.pointCount);
    w.U8(v.sustainPoint);
    w.U8(v.loopStart);
    w.U8(v.loopEnd);
    w.U8(p.sustainPoint);
    w.U8(p.loopStart);
    w.U8(p.loopEnd);
    w.U8(EnvelopeType(v));
    w.U8(EnvelopeType(p));
    w.U8(ins.vibratoType);
    w.U8(ins.vibratoSweep);
    w.U8(ins.vibratoDepth);
    w.U8(ins.vibratoRate);
    w.U16(ins.fadeout);
    w.Zeros(22);
    for (const audio::Sample& s : ins.samples) {
        w.U32(static_cast<uint32_t>(s.data.size() * 2));
        w.U32(s.loopLength ? s.loopStart * 2 : 0);
        w.U32(s.loopLength * 2);
        w.U8(std::min<uint32_t>(s.volume, 64));
        w.U8(static_cast<uint8_t>(s.finetune));
        w.U8(SampleType(s));
        w.U8(s.panning);
        w.U8(static_cast<uint8_t>(s.relativeNote));
        w.U8(0);  // reserved
        w.Text(s.name, 22);
    }
    for (const audio::Sample& s : ins.samples) {
        // Delta coding: each value is stored as its difference from the previous one, wrapping
        // in 16 bits, so the data compresses well and decodes by a running sum.
        uint16_t previous = 0;
        for (int16_t value : s.data) {
            uint16_t current = static_cast<uint16_t>(value);
            w.U16(static_cast<uint16_t>(current - previous));
            previous = current;
        }
    }
}

}  // namespace

bool WriteXm(const audio::Module& module, std::vector<uint8_t>* out, std::string* error) {
    if (!Validate(module, error)) {
        return false;
    }
    out->clear();
    ByteWriter w(out);
    WriteHeader(module, w);
    for (const audio::Pattern& p : module.patterns) {
        WritePattern(p, w);
    }
    for (const audio::Instrument& ins : module.instruments) {
        WriteInstrument(ins, w);
    }
    return true;
}

}  // namespace music
