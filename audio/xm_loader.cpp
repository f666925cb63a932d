// The XM loader (format version 0x0104, the one every tracker writes since 1995).
//
// Layout: a 60-byte preamble ("Extended Module: ", title, 0x1A, tracker name, version), then a
// header whose first field is its own size (song length, restart, channels, patterns,
// instruments, flags, speed, BPM, order table); the patterns, each with a header of its own size
// and packed cells; then the instruments, each a header of its own size followed by its sample
// headers and then their delta-coded data. Little-endian throughout. Every "size" field is
// honoured: the next structure starts where the size says, whatever was read before it.
#include <algorithm>
#include <cstring>

#include "audio/load.h"
#include "audio/loader_reader.h"

namespace audio {

namespace {

using loader::ByteReader;

constexpr uint64_t kHeaderSizeOffset = 60;
constexpr uint32_t kHeaderFixedFields = 20;  // the size field and the eight words after it
constexpr int kMaxPatterns = 256;
constexpr int kMaxInstruments = 128;
constexpr int kMaxSamplesPerInstrument = 16;
constexpr int kEffectCount = 36;  // 0-9 then A-Z
constexpr uint32_t kSampleHeaderSize = 40;

// Either Ok or the reason the file is refused; small helpers return it as they go.
using Status = LoadResult;
#define XM_TRY(expr)                   \
    do {                               \
        const Status status_ = (expr); \
        if (status_ != LoadResult::Ok) \
            return status_;            \
    } while (0)

struct SongHeader {
    uint16_t songLength = 0;
    uint16_t patterns = 0;
    uint16_t instruments = 0;
};

template <typename T>
T Clamp(T v, T lo, T hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

Status ReadSongHeader(ByteReader& in, SongHeader* song, Module* out) {
    in.Seek(17);
    out->title = in.Text(20);
    in.Skip(1);  // 0x1A
    out->tracker = in.Text(20);
    const uint16_t version = in.U16le();
    const uint32_t headerSize = in.U32le();
    if (in.Failed())
        return LoadResult::Truncated;
    // Versions before 0x0104 put the instruments before the patterns and are not read here.
    if (version < 0x0104)
        return LoadResult::Unsupported;
    if (headerSize < kHeaderFixedFields)
        return LoadResult::Invalid;
    if (!in.Has(headerSize - 4))
        return LoadResult::Truncated;

    song->songLength = in.U16le();
    const uint16_t restart = in.U16le();
    const uint16_t channels = in.U16le();
    song->patterns = in.U16le();
    song->instruments = in.U16le();
    const uint16_t flags = in.U16le();
    const uint16_t speed = in.U16le();
    const uint16_t tempo = in.U16le();
    if (song->songLength == 0 || song->songLength > 256 || channels == 0 ||
        channels > kMaxChannels || song->patterns > kMaxPatterns ||
        song->instruments > kMaxInstruments)
        return LoadResult::Invalid;
    // The order table lives inside the header; a header too small to hold the song is corrupt.
    if (song->songLength > headerSize - kHeaderFixedFields)
        return LoadResult::Invalid;
    out->orders.assign(in.Here(), in.Here() + song->songLength);
    out->restartPosition = restart < song->songLength ? restart : 0;
    out->channels = channels;
    out->linearFrequencies = (flags & 1) != 0;
    // Out-of-range speed and tempo are clamped rather than refused: they are playable values
    // a tracker would have limited itself.
    out->initialSpeed = static_cast<uint8_t>(Clamp<uint16_t>(speed, 1, 31));
    out->initialTempo = static_cast<uint8_t>(Clamp<uint16_t>(tempo, 32, 255));
    out->channelPanning.assign(channels, 128);
    in.Seek(kHeaderSizeOffset + headerSize);
    return LoadResult::Ok;
}

Cell SanitizedCell(Cell cell) {
    if (cell.note > kNoteKeyOff)
        cell.note = 0;  // 98..255 mean nothing to FastTracker 2
    if (cell.effect >= kEffectCount)
        cell.effect = cell.param = 0;
    return cell;
}

// Packed cells: a byte with bit 7 set says which of note, instrument, volume, effect and
// parameter follow (bits 0-4); without bit 7 it is the note and all four others follow.
Status UnpackCells(const uint8_t* data, uint32_t size, Pattern* pattern) {
    ByteReader in(data, size);
    for (Cell& cell : pattern->cells) {
        if (in.Remaining() == 0)
            return LoadResult::Invalid;  // fewer cells than rows * channels
        uint8_t mask = in.U8();
        if (mask & 0x80) {
            cell.note = (mask & 1) ? in.U8() : 0;
        } else {
            cell.note = mask;
            mask = 0x1E;
        }
        cell.instrument = (mask & 2) ? in.U8() : 0;
        cell.volume = (mask & 4) ? in.U8() : 0;
        cell.effect = (mask & 8) ? in.U8() : 0;
        cell.param = (mask & 16) ? in.U8() : 0;
        if (in.Failed())
            return LoadResult::Invalid;  // a cell runs past the pattern's packed size
        cell = SanitizedCell(cell);
    }
    return LoadResult::Ok;
}

Status ReadPattern(ByteReader& in, int channels, Pattern* pattern) {
    const uint64_t start = in.Position();
    const uint32_t headerLength = in.U32le();
    const uint8_t packing = in.U8();
    const uint16_t rows = in.U16le();
    const uint16_t packedSize = in.U16le();
    if (in.Failed())
        return LoadResult::Truncated;
    if (headerLength < 9)
        return LoadResult::Invalid;
    if (packing != 0)
        return LoadResult::Unsupported;
    if (rows == 0 || rows > kMaxRows)
        return LoadResult::Invalid;
    if (!in.Seek(start + headerLength) || !in.Has(packedSize))
        return LoadResult::Truncated;
    pattern->rows = rows;
    pattern->cells.assign(static_cast<size_t>(rows) * channels, Cell{});
    if (packedSize == 0) {
        pattern->rows = 64;  // an empty pattern is stored as nothing at all: 64 empty rows
        pattern->cells.assign(static_cast<size_t>(64) * channels, Cell{});
    } else {
        XM_TRY(UnpackCells(in.Here(), packedSize, pattern));
    }
    in.Skip(packedSize);
    return LoadResult::Ok;
}

// Order entries naming patterns the file does not hold play as empty 64-row patterns, as in
// FastTracker 2; appending them keeps "every order names a pattern" true for the player.
void AddMissingPatterns(Module* out) {
    const int highest = *std::max_element(out->orders.begin(), out->orders.end());
    while (static_cast<int>(out->patterns.size()) <= highest) {
        Pattern empty;
        empty.rows = 64;
        empty.cells.assign(static_cast<size_t>(64) * out->channels, Cell{});
        out->patterns.push_back(std::move(empty));
    }
}

// Envelope points come as 12 (tick, value) word pairs; the counts, sustain and loop points and
// the flag byte come later in the header. Points whose tick does not increase end the envelope:
// the player walks points in order and a step backwards has no meaning.
void ReadEnvelopePoints(ByteReader& in, Envelope* envelope) {
    for (EnvelopePoint& point : envelope->points) {
        point.tick = in.U16le();
        point.value = static_cast<uint8_t>(std::min<uint16_t>(in.U16le(), 64));
    }
}

Status FinishEnvelope(uint8_t count, uint8_t sustain, uint8_t loopStart, uint8_t loopEnd,
                      uint8_t flags, Envelope* envelope) {
    if (count > kMaxEnvelopePoints)
        return LoadResult::Invalid;
    uint8_t usable = count;
    for (uint8_t i = 1; i < count; ++i)
        if (envelope->points[i].tick <= envelope->points[i - 1].tick) {
            usable = i;
            break;
        }
    envelope->pointCount = usable;
    envelope->enabled = (flags & 1) && usable > 0;
    envelope->sustain = (flags & 2) && sustain < usable;
    envelope->sustainPoint = envelope->sustain ? sustain : 0;
    envelope->loop = (flags & 4) && loopStart <= loopEnd && loopEnd < usable;
    envelope->loopStart = envelope->loop ? loopStart : 0;
    envelope->loopEnd = envelope->loop ? loopEnd : 0;
    return LoadResult::Ok;
}

struct SampleHeader {
    uint32_t lengthBytes = 0;
    uint32_t loopStartBytes = 0;
    uint32_t loopLengthBytes = 0;
    uint8_t type = 0;
};

Status ReadSampleHeader(ByteReader& in, uint32_t headerSize, SampleHeader* header, Sample* sample) {
    const uint64_t start = in.Position();
    header->lengthBytes = in.U32le();
    header->loopStartBytes = in.U32le();
    header->loopLengthBytes = in.U32le();
    sample->volume = std::min<uint8_t>(in.U8(), 64);
    sample->finetune = static_cast<int8_t>(in.U8());
    header->type = in.U8();
    sample->panning = in.U8();
    sample->hasPanning = true;
    sample->relativeNote = static_cast<int8_t>(in.U8());
    const uint8_t packing = in.U8();
    sample->name = in.Text(22);
    if (in.Failed() || !in.Seek(start + headerSize))
        return LoadResult::Truncated;
    // 0xAD marks 4-bit ADPCM data written by one PC tracker; only delta-coded PCM is read.
    if (packing == 0xAD)
        return LoadResult::Unsupported;
    sample->sixteenBit = (header->type & 0x10) != 0;
    const uint64_t frames = sample->sixteenBit ? header->lengthBytes / 2 : header->lengthBytes;
    if (frames > loader::kMaxSampleFrames)
        return LoadResult::Invalid;
    return LoadResult::Ok;
}

// Delta-coded PCM: each stored value is the difference from the previous one, summed with
// wrap-around at the stored depth. Data cut short by the end of the file keeps what is there:
// real modules are found with their last sample incomplete, and they still play.
void ReadSampleData(ByteReader& in, const SampleHeader& header, Sample* sample) {
    const uint64_t available = std::min<uint64_t>(header.lengthBytes, in.Remaining());
    const uint8_t* bytes = in.Here();
    if (sample->sixteenBit) {
        sample->data.resize(static_cast<size_t>(available / 2));
        uint16_t value = 0;
        for (size_t i = 0; i < sample->data.size(); ++i) {
            value = static_cast<uint16_t>(value + (bytes[2 * i] | (bytes[2 * i + 1] << 8)));
            sample->data[i] = static_cast<int16_t>(value);
        }
    } else {
        sample->data.resize(static_cast<size_t>(available));
        uint8_t value = 0;
        for (size_t i = 0; i < sample->data.size(); ++i) {
            value = static_cast<uint8_t>(value + bytes[i]);
            sample->data[i] = static_cast<int16_t>(static_cast<int8_t>(value) * 256);
        }
    }
    in.Skip(available);
    const uint32_t bytesPerFrame = sample->sixteenBit ? 2 : 1;
    sample->loopStart = header.loopStartBytes / bytesPerFrame;
    sample->loopLength = header.loopLengthBytes / bytesPerFrame;
    switch (header.type & 3) {
        case 0:
            sample->loop = LoopType::None;
            break;
        case 1:
            sample->loop = LoopType::Forward;
            break;
        default:
            sample->loop = LoopType::PingPong;
            break;  // 3 is read as ping-pong, bit 1 set
    }
    loader::FitLoop(sample, 1);
}

// Every key-map entry must name a sample the player can find. Entries past the instrument's
// samples play nothing in FastTracker 2, so they are pointed at one silent, empty sample added
// for them; an instrument without samples gets that empty sample too.
void MakeKeyMapSafe(Instrument* instrument) {
    const size_t count = instrument->samples.size();
    bool needsSilence = count == 0;
    for (uint8_t& entry : instrument->keyMap)
        if (entry >= count) {
            entry = static_cast<uint8_t>(count);
            needsSilence = true;
        }
    if (needsSilence)
        instrument->samples.emplace_back();
}

struct InstrumentExtra {
    uint8_t volumeCount, panningCount, volumeSustain, volumeLoopStart, volumeLoopEnd;
    uint8_t panningSustain, panningLoopStart, panningLoopEnd, volumeFlags, panningFlags;
};

// The part of the instrument header that exists only when it has samples: sample header size,
// key map, envelopes, auto-vibrato and fadeout.
Status ReadInstrumentBody(ByteReader& in, Instrument* instrument, uint32_t* sampleHeaderSize) {
    *sampleHeaderSize = in.U32le();
    for (uint8_t& entry : instrument->keyMap)
        entry = in.U8();
    ReadEnvelopePoints(in, &instrument->volumeEnvelope);
    ReadEnvelopePoints(in, &instrument->panningEnvelope);
    InstrumentExtra e{};
    for (uint8_t* field : {&e.volumeCount, &e.panningCount, &e.volumeSustain, &e.volumeLoopStart,
                           &e.volumeLoopEnd, &e.panningSustain, &e.panningLoopStart,
                           &e.panningLoopEnd, &e.volumeFlags, &e.panningFlags})
        *field = in.U8();
    instrument->vibratoType = in.U8() & 3;
    instrument->vibratoSweep = in.U8();
    instrument->vibratoDepth = in.U8();
    instrument->vibratoRate = in.U8();
    instrument->fadeout = in.U16le();
    if (in.Failed())
        return LoadResult::Truncated;
    XM_TRY(FinishEnvelope(e.volumeCount, e.volumeSustain, e.volumeLoopStart, e.volumeLoopEnd,
                          e.volumeFlags, &instrument->volumeEnvelope));
    XM_TRY(FinishEnvelope(e.panningCount, e.panningSustain, e.panningLoopStart, e.panningLoopEnd,
                          e.panningFlags, &instrument->panningEnvelope));
    return LoadResult::Ok;
}

// Fields of the instrument header past its declared size are absent (some writers store short
// headers); they are read from a zero-filled copy so that they take their empty values.
constexpr uint32_t kInstrumentHeaderFull = 263;

Status ReadInstrument(ByteReader& in, Instrument* instrument) {
    const uint64_t start = in.Position();
    const uint8_t* headerBytes = in.Here();
    const uint32_t headerSize = in.U32le();
    if (in.Failed())
        return LoadResult::Truncated;
    if (headerSize < 29)
        return LoadResult::Invalid;  // smaller than the fields every instrument has
    if (!in.Has(headerSize - 4))
        return LoadResult::Truncated;
    uint8_t header[kInstrumentHeaderFull] = {};
    std::copy_n(headerBytes, std::min<uint32_t>(headerSize, kInstrumentHeaderFull), header);
    ByteReader fields(header, sizeof header);
    fields.Skip(4);
    instrument->name = fields.Text(22);
    fields.Skip(1);  // type: always 0, ignored by every tracker
    const uint16_t sampleCount = fields.U16le();
    if (sampleCount > kMaxSamplesPerInstrument)
        return LoadResult::Invalid;
    uint32_t sampleHeaderSize = kSampleHeaderSize;
    if (sampleCount > 0) {
        XM_TRY(ReadInstrumentBody(fields, instrument, &sampleHeaderSize));
        // A zero here (a header cut before the field, or a writer that left it out) means the
        // standard 40 bytes; anything else smaller cannot hold a sample header.
        if (sampleHeaderSize == 0)
            sampleHeaderSize = kSampleHeaderSize;
        if (sampleHeaderSize < kSampleHeaderSize)
            return LoadResult::Invalid;
    }
    in.Seek(start + headerSize);

    std::vector<SampleHeader> headers(sampleCount);
    instrument->samples.resize(sampleCount);
    for (uint16_t i = 0; i < sampleCount; ++i)
        XM_TRY(ReadSampleHeader(in, sampleHeaderSize, &headers[i], &instrument->samples[i]));
    for (uint16_t i = 0; i < sampleCount; ++i)
        ReadSampleData(in, headers[i], &instrument->samples[i]);
    MakeKeyMapSafe(instrument);
    return LoadResult::Ok;
}

}  // namespace

LoadResult LoadXm(const uint8_t* data, size_t size, Module* out) {
    if (data == nullptr || out == nullptr)
        return LoadResult::Invalid;
    if (size < 17 || std::memcmp(data, "Extended Module: ", 17) != 0)
        return LoadResult::Unsupported;
    *out = Module{};
    out->format = ModuleFormat::Xm;
    ByteReader in(data, size);
    SongHeader song;
    XM_TRY(ReadSongHeader(in, &song, out));

    out->patterns.resize(song.patterns);
    for (Pattern& pattern : out->patterns)
        XM_TRY(ReadPattern(in, out->channels, &pattern));
    AddMissingPatterns(out);

    out->instruments.resize(song.instruments);
    for (Instrument& instrument : out->instruments)
        XM_TRY(ReadInstrument(in, &instrument));
    return LoadResult::Ok;
}

}  // namespace audio
