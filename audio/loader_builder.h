// Writers of small MOD and XM files from a plain description, for the loader tests and the
// fuzzing seed maker (never used by the library itself). They write what is described, right or
// wrong, so a test can also build a file with a corrupt field on purpose.
//
// Units are the files' own: MOD lengths and loops in words, XM lengths and loops in bytes, XM
// sample data already delta-coded (DeltaEncode8/16 do that).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "audio/module.h"

namespace audio::builder {

using Bytes = std::vector<uint8_t>;

inline void PutU8(Bytes& b, int v) {
    b.push_back(static_cast<uint8_t>(v));
}
inline void PutU16le(Bytes& b, uint32_t v) {
    PutU8(b, v & 0xFF);
    PutU8(b, (v >> 8) & 0xFF);
}
inline void PutU32le(Bytes& b, uint32_t v) {
    PutU16le(b, v & 0xFFFF);
    PutU16le(b, v >> 16);
}
inline void PutU16be(Bytes& b, uint32_t v) {
    PutU8(b, (v >> 8) & 0xFF);
    PutU8(b, v & 0xFF);
}
inline void PutText(Bytes& b, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i)
        PutU8(b, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// Makes `b` end at `size`: pads with zeros or cuts what was written past it. A size far beyond
// what was written is left unpadded, so a test can describe a header claiming gigabytes.
inline void PadTo(Bytes& b, uint64_t size) {
    if (size <= b.size() || size - b.size() <= (1u << 16))
        b.resize(static_cast<size_t>(size), 0);
}

// ---- MOD ------------------------------------------------------------------------------------

struct ModSample {
    std::string name;
    uint16_t lengthWords = 0;
    uint8_t finetuneByte = 0;  // low nibble: signed finetune
    uint8_t volume = 64;
    uint16_t loopStartWords = 0;
    uint16_t loopLengthWords = 1;
    Bytes data;  // 8-bit signed, written as is (may differ from lengthWords on purpose)
};

struct ModLayout {
    std::string title = "test";
    std::string tag = "M.K.";
    int songLength = 1;
    int restart = 127;
    uint8_t orders[128] = {};
    ModSample samples[31];
    Bytes patternData;  // every pattern, as the file stores them
};

// One 4-byte MOD cell.
inline void PutModCell(Bytes& b, uint16_t period, uint8_t instrument, uint8_t effect,
                       uint8_t param) {
    PutU8(b, (instrument & 0xF0) | ((period >> 8) & 0x0F));
    PutU8(b, period & 0xFF);
    PutU8(b, ((instrument & 0x0F) << 4) | (effect & 0x0F));
    PutU8(b, param);
}

// `count` empty patterns of 64 rows by `channels`.
inline Bytes EmptyModPatterns(int count, int channels) {
    return Bytes(static_cast<size_t>(count) * 64 * channels * 4, 0);
}

inline Bytes BuildMod(const ModLayout& layout) {
    Bytes b;
    PutText(b, layout.title, 20);
    for (const ModSample& s : layout.samples) {
        PutText(b, s.name, 22);
        PutU16be(b, s.lengthWords);
        PutU8(b, s.finetuneByte);
        PutU8(b, s.volume);
        PutU16be(b, s.loopStartWords);
        PutU16be(b, s.loopLengthWords);
    }
    PutU8(b, layout.songLength);
    PutU8(b, layout.restart);
    b.insert(b.end(), layout.orders, layout.orders + 128);
    PutText(b, layout.tag, 4);
    b.insert(b.end(), layout.patternData.begin(), layout.patternData.end());
    for (const ModSample& s : layout.samples)
        b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

// ---- XM -------------------------------------------------------------------------------------

inline Bytes DeltaEncode8(const std::vector<int8_t>& values) {
    Bytes out;
    int8_t previous = 0;
    for (int8_t v : values) {
        PutU8(out, static_cast<uint8_t>(v - previous));
        previous = v;
    }
    return out;
}

inline Bytes DeltaEncode16(const std::vector<int16_t>& values) {
    Bytes out;
    int16_t previous = 0;
    for (int16_t v : values) {
        PutU16le(out, static_cast<uint16_t>(v - previous));
        previous = v;
    }
    return out;
}

// Packs cells in the compressed form: a mask byte (bit 7 set) and the fields it names.
inline Bytes PackXmCells(const std::vector<Cell>& cells) {
    Bytes b;
    for (const Cell& c : cells) {
        const uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
        uint8_t mask = 0x80;
        for (int i = 0; i < 5; ++i)
            if (fields[i])
                mask |= static_cast<uint8_t>(1 << i);
        PutU8(b, mask);
        for (int i = 0; i < 5; ++i)
            if (fields[i])
                PutU8(b, fields[i]);
    }
    return b;
}

struct XmSample {
    std::string name;
    uint32_t lengthBytes = 0xFFFFFFFF;  // default: data.size()
    uint32_t loopStartBytes = 0;
    uint32_t loopLengthBytes = 0;
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t type = 0;  // bits 0-1 loop kind, bit 4 sixteen-bit
    uint8_t panning = 128;
    int8_t relativeNote = 0;
    uint8_t packing = 0;
    Bytes data;  // delta-coded, as stored
};

struct XmEnvelope {
    std::vector<std::pair<uint16_t, uint16_t>> points;  // written into the 12 slots
    int count = -1;                                     // default: points.size()
    uint8_t sustain = 0, loopStart = 0, loopEnd = 0, flags = 0;
};

struct XmInstrument {
    std::string name;
    uint32_t headerSize = 0;  // default: 263 with samples, 29 without
    uint32_t sampleHeaderSize = 40;
    uint8_t keyMap[96] = {};
    XmEnvelope volume, panning;
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    uint16_t fadeout = 0;
    int sampleCount = -1;  // default: samples.size()
    std::vector<XmSample> samples;
};

struct XmPattern {
    uint16_t rows = 64;
    Bytes packed;
    uint32_t headerLength = 9;
    uint8_t packing = 0;
};

struct XmLayout {
    std::string title = "test";
    std::string tracker = "builder";
    uint16_t version = 0x0104;
    uint32_t headerSize = 276;
    int songLength = -1;  // default: orders.size()
    uint16_t restart = 0;
    uint16_t channels = 2;
    int patternCount = -1;     // default: patterns.size()
    int instrumentCount = -1;  // default: instruments.size()
    uint16_t flags = 1;
    uint16_t speed = 6;
    uint16_t bpm = 125;
    std::vector<uint8_t> orders = {0};
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

inline void PutEnvelopePoints(Bytes& b, const XmEnvelope& e) {
    for (size_t i = 0; i < 12; ++i) {
        PutU16le(b, i < e.points.size() ? e.points[i].first : 0);
        PutU16le(b, i < e.points.size() ? e.points[i].second : 0);
    }
}

inline void PutXmInstrument(Bytes& b, const XmInstrument& ins) {
    const size_t start = b.size();
    const uint32_t headerSize = ins.headerSize ? ins.headerSize : ins.samples.empty() ? 29 : 263;
    PutU32le(b, headerSize);
    PutText(b, ins.name, 22);
    PutU8(b, 0);
    PutU16le(b, ins.sampleCount >= 0 ? ins.sampleCount : static_cast<int>(ins.samples.size()));
    PutU32le(b, ins.sampleHeaderSize);
    b.insert(b.end(), ins.keyMap, ins.keyMap + 96);
    PutEnvelopePoints(b, ins.volume);
    PutEnvelopePoints(b, ins.panning);
    auto countOf = [](const XmEnvelope& e) {
        return e.count >= 0 ? e.count : static_cast<int>(e.points.size());
    };
    PutU8(b, countOf(ins.volume));
    PutU8(b, countOf(ins.panning));
    for (int v : {ins.volume.sustain, ins.volume.loopStart, ins.volume.loopEnd, ins.panning.sustain,
                  ins.panning.loopStart, ins.panning.loopEnd, ins.volume.flags, ins.panning.flags,
                  ins.vibratoType, ins.vibratoSweep, ins.vibratoDepth, ins.vibratoRate})
        PutU8(b, v);
    PutU16le(b, ins.fadeout);
    PadTo(b, uint64_t{start} + headerSize);  // reserved bytes, or a header cut short on purpose
    for (const XmSample& s : ins.samples) {
        const size_t sampleStart = b.size();
        PutU32le(
            b, s.lengthBytes != 0xFFFFFFFF ? s.lengthBytes : static_cast<uint32_t>(s.data.size()));
        PutU32le(b, s.loopStartBytes);
        PutU32le(b, s.loopLengthBytes);
        PutU8(b, s.volume);
        PutU8(b, static_cast<uint8_t>(s.finetune));
        PutU8(b, s.type);
        PutU8(b, s.panning);
        PutU8(b, static_cast<uint8_t>(s.relativeNote));
        PutU8(b, s.packing);
        PutText(b, s.name, 22);
        PadTo(b, uint64_t{sampleStart} + ins.sampleHeaderSize);
    }
    for (const XmSample& s : ins.samples)
        b.insert(b.end(), s.data.begin(), s.data.end());
}

inline Bytes BuildXm(const XmLayout& layout) {
    Bytes b;
    PutText(b, "Extended Module: ", 17);
    PutText(b, layout.title, 20);
    PutU8(b, 0x1A);
    PutText(b, layout.tracker, 20);
    PutU16le(b, layout.version);
    const size_t headerStart = b.size();
    PutU32le(b, layout.headerSize);
    PutU16le(b,
             layout.songLength >= 0 ? layout.songLength : static_cast<int>(layout.orders.size()));
    PutU16le(b, layout.restart);
    PutU16le(b, layout.channels);
    PutU16le(b, layout.patternCount >= 0 ? layout.patternCount
                                         : static_cast<int>(layout.patterns.size()));
    PutU16le(b, layout.instrumentCount >= 0 ? layout.instrumentCount
                                            : static_cast<int>(layout.instruments.size()));
    PutU16le(b, layout.flags);
    PutU16le(b, layout.speed);
    PutU16le(b, layout.bpm);
    for (size_t i = 0; i < 256; ++i)
        PutU8(b, i < layout.orders.size() ? layout.orders[i] : 0);
    PadTo(b, uint64_t{headerStart} + layout.headerSize);
    for (const XmPattern& p : layout.patterns) {
        const size_t start = b.size();
        PutU32le(b, p.headerLength);
        PutU8(b, p.packing);
        PutU16le(b, p.rows);
        PutU16le(b, static_cast<uint32_t>(p.packed.size()));
        PadTo(b, uint64_t{start} + p.headerLength);
        b.insert(b.end(), p.packed.begin(), p.packed.end());
    }
    for (const XmInstrument& ins : layout.instruments)
        PutXmInstrument(b, ins);
    return b;
}

// A pattern of `rows` rows by `channels` whose cells are all empty except those given as
// (row, channel, cell).
struct PlacedCell {
    int row, channel;
    Cell cell;
};
inline XmPattern XmPatternOf(uint16_t rows, int channels, const std::vector<PlacedCell>& placed) {
    std::vector<Cell> cells(static_cast<size_t>(rows) * channels);
    for (const PlacedCell& p : placed)
        cells[static_cast<size_t>(p.row) * channels + p.channel] = p.cell;
    XmPattern pattern;
    pattern.rows = rows;
    pattern.packed = PackXmCells(cells);
    return pattern;
}

}  // namespace audio::builder
