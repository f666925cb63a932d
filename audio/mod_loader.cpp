// The 31-sample MOD loader: ProTracker and its multi-channel relatives (M.K., M!K!, FLT4, FLT8,
// xCHN, xxCH). Layout: 20-byte title, 31 sample headers of 30 bytes, song length, restart byte,
// 128 order entries, the 4-byte tag at 1080, the patterns (64 rows of 4-byte cells), then the
// 8-bit signed sample data one sample after the other. Big-endian words throughout.
#include <cmath>
#include <cstring>

#include "audio/load.h"
#include "audio/loader_reader.h"

namespace audio {

namespace {

using loader::ByteReader;

constexpr int kModSamples = 31;
constexpr int kModOrders = 128;
constexpr int kModRows = 64;
constexpr uint64_t kPatternDataOffset = 1084;

struct ModTag {
    int channels = 0;   // 0: not a tag this loader reads
    bool flt8 = false;  // patterns stored as two 4-channel halves
};

bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

ModTag ParseTag(const uint8_t* tag) {
    ModTag result;
    if (!std::memcmp(tag, "M.K.", 4) || !std::memcmp(tag, "M!K!", 4) ||
        !std::memcmp(tag, "FLT4", 4)) {
        result.channels = 4;
    } else if (!std::memcmp(tag, "FLT8", 4)) {
        result.channels = 8;
        result.flt8 = true;
    } else if (IsDigit(tag[0]) && !std::memcmp(tag + 1, "CHN", 3)) {
        result.channels = tag[0] - '0';
    } else if (IsDigit(tag[0]) && IsDigit(tag[1]) && tag[2] == 'C' && tag[3] == 'H') {
        result.channels = (tag[0] - '0') * 10 + (tag[1] - '0');
    }
    return result;
}

// The nearest note to an Amiga period, C-4 (note 49) being period 428; 0 stays "no note".
// Rounding in the logarithmic domain picks the nearest semitone, so finetuned periods written by
// some trackers still land on the note that was meant.
uint8_t PeriodToNote(uint32_t period) {
    if (period == 0)
        return 0;
    const double semitones = 12.0 * std::log2(428.0 / static_cast<double>(period));
    const long note = 49 + std::lround(semitones);
    return static_cast<uint8_t>(note < 1 ? 1 : note > 96 ? 96 : note);
}

Cell ReadCell(const uint8_t* bytes) {
    Cell cell;
    cell.note = PeriodToNote(static_cast<uint32_t>(((bytes[0] & 0x0F) << 8) | bytes[1]));
    const int instrument = (bytes[0] & 0xF0) | (bytes[2] >> 4);
    cell.instrument = instrument <= kModSamples ? static_cast<uint8_t>(instrument) : 0;
    cell.effect = bytes[2] & 0x0F;
    cell.param = bytes[3];
    return cell;
}

struct SampleHeader {
    uint32_t lengthBytes = 0;
    int8_t finetune = 0;
    uint8_t volume = 0;
    uint32_t loopStartBytes = 0;
    uint32_t loopLengthBytes = 0;
};

Instrument ReadSampleHeader(ByteReader& in, SampleHeader* header) {
    Instrument instrument;
    instrument.name = in.Text(22);
    header->lengthBytes = in.U16be() * 2u;
    const uint8_t nibble = in.U8() & 0x0F;
    header->finetune = static_cast<int8_t>(nibble < 8 ? nibble : nibble - 16);
    header->volume = in.U8();
    header->loopStartBytes = in.U16be() * 2u;
    header->loopLengthBytes = in.U16be() * 2u;
    return instrument;
}

// The 8-bit data of one sample. Data cut short by the end of the file keeps what is there: real
// modules are often found with their last sample a few bytes short, and they still play.
void ReadSampleData(ByteReader& in, const SampleHeader& header, Sample* sample) {
    const uint64_t frames =
        header.lengthBytes < in.Remaining() ? header.lengthBytes : in.Remaining();
    sample->data.resize(static_cast<size_t>(frames));
    const uint8_t* bytes = in.Here();
    for (size_t i = 0; i < sample->data.size(); ++i)
        sample->data[i] = static_cast<int16_t>(static_cast<int8_t>(bytes[i]) * 256);
    in.Skip(frames);
    sample->loopStart = header.loopStartBytes;
    sample->loopLength = header.loopLengthBytes;
    sample->loop = LoopType::Forward;
    // A repeat of one word is how ProTracker writes "no loop"; anything longer is a real loop.
    loader::FitLoop(sample, 3);
}

// Reads `count` patterns of 64 rows. FLT8 stores each 8-channel pattern as two 4-channel ones:
// channels 0-3 in the first kilobyte, 4-7 in the second.
bool ReadPatterns(ByteReader& in, int count, int channels, bool flt8, Module* out) {
    const uint64_t bytesPerPattern = static_cast<uint64_t>(kModRows) * channels * 4;
    if (!in.Has(bytesPerPattern * static_cast<uint64_t>(count)))
        return false;
    out->patterns.resize(static_cast<size_t>(count));
    for (Pattern& pattern : out->patterns) {
        pattern.rows = kModRows;
        pattern.cells.resize(static_cast<size_t>(kModRows) * channels);
        const uint8_t* base = in.Here();
        for (int row = 0; row < kModRows; ++row)
            for (int ch = 0; ch < channels; ++ch) {
                const int half = flt8 ? ch / 4 : 0;
                const int column = flt8 ? ch % 4 : ch;
                const int width = flt8 ? 4 : channels;
                const uint8_t* bytes = base + half * kModRows * 16 + (row * width + column) * 4;
                pattern.cells[static_cast<size_t>(row) * channels + ch] = ReadCell(bytes);
            }
        in.Skip(bytesPerPattern);
    }
    return true;
}

// ProTracker's left-right-right-left layout, softened to 0x40/0xC0: fully hard panning puts each
// voice in one ear only, which is tiring on headphones and sounds hollow on speakers set apart;
// a quarter of each side mixed into the other keeps the stereo picture without that.
std::vector<uint8_t> SoftenedAmigaPanning(int channels) {
    std::vector<uint8_t> panning(static_cast<size_t>(channels));
    for (int ch = 0; ch < channels; ++ch)
        panning[static_cast<size_t>(ch)] = (ch % 4 == 0 || ch % 4 == 3) ? 0x40 : 0xC0;
    return panning;
}

}  // namespace

LoadResult LoadMod(const uint8_t* data, size_t size, Module* out) {
    if (data == nullptr || out == nullptr)
        return LoadResult::Invalid;
    ByteReader in(data, size);
    if (size < kPatternDataOffset)
        return LoadResult::Unsupported;  // cannot even reach the tag: nothing to recognise
    const ModTag tag = ParseTag(data + 1080);
    if (tag.channels == 0)
        return LoadResult::Unsupported;
    if (tag.channels > kMaxChannels)
        return LoadResult::Invalid;

    *out = Module{};
    out->format = ModuleFormat::Mod;
    out->tracker.assign(reinterpret_cast<const char*>(data + 1080), 4);
    out->channels = static_cast<uint16_t>(tag.channels);
    out->title = in.Text(20);

    SampleHeader headers[kModSamples];
    out->instruments.resize(kModSamples);
    for (int i = 0; i < kModSamples; ++i)
        out->instruments[static_cast<size_t>(i)] = ReadSampleHeader(in, &headers[i]);

    const uint8_t songLength = in.U8();
    const uint8_t restart = in.U8();
    if (songLength == 0 || songLength > kModOrders)
        return LoadResult::Invalid;
    const uint8_t* orders = in.Here();
    in.Skip(kModOrders + 4);

    // Like ProTracker, count patterns from every entry of the table, played or not: files
    // store every pattern up to the highest number found there.
    int highest = 0;
    for (int i = 0; i < kModOrders; ++i)
        highest = orders[i] > highest ? orders[i] : highest;
    const int divisor = tag.flt8 ? 2 : 1;
    for (int i = 0; i < songLength; ++i)
        out->orders.push_back(static_cast<uint8_t>(orders[i] / divisor));
    // Noisetracker's restart byte; ProTracker writes 127 there, which is past any song end.
    out->restartPosition = restart < songLength ? restart : 0;

    if (!ReadPatterns(in, highest / divisor + 1, tag.channels, tag.flt8, out))
        return LoadResult::Truncated;

    for (int i = 0; i < kModSamples; ++i) {
        Instrument& instrument = out->instruments[static_cast<size_t>(i)];
        instrument.samples.resize(1);
        Sample& sample = instrument.samples[0];
        sample.name = instrument.name;
        sample.volume = headers[i].volume > 64 ? 64 : headers[i].volume;
        sample.finetune = static_cast<int8_t>(headers[i].finetune * 16);
        ReadSampleData(in, headers[i], &sample);
    }
    out->channelPanning = SoftenedAmigaPanning(tag.channels);
    return LoadResult::Ok;
}

}  // namespace audio
