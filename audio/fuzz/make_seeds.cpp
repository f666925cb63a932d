// Writes the starting corpus of the module harness into audio/fuzz/corpus/module/: small valid
// MOD and XM files made by the project's own writer (audio/loader_builder.h), with notes and
// every effect in their patterns so the player is reached too, plus a few broken ones that stop
// at each kind of check. Deterministic: running it again rewrites the same bytes.
//
// Usage: make_seeds CORPUS_DIR   (CORPUS_DIR/module must exist). Files it writes are named
// seed-*; files found by the fuzzer are left alone.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/loader_builder.h"

namespace {

using namespace audio::builder;
using audio::Cell;

std::string g_root;
int g_failures = 0;

void Save(const char* name, const Bytes& bytes) {
    const std::string path = g_root + "/module/seed-" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
        ++g_failures;
    }
    if (f)
        std::fclose(f);
}

// A small deterministic generator, so seeds do not change between runs.
uint32_t g_state = 12345;
uint32_t Next() {
    g_state = g_state * 1103515245u + 12345u;
    return g_state >> 16;
}

std::vector<int8_t> Wave(size_t frames, int period) {
    std::vector<int8_t> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = static_cast<int8_t>((static_cast<int>(i % period) * 200 / period) - 100);
    return out;
}

// MOD patterns: a note every other row on each channel, each row a different effect.
Bytes ModPatterns(int count, int channels) {
    static const uint16_t kPeriods[] = {428, 381, 339, 320, 285, 254, 226, 214, 856, 113};
    Bytes b;
    for (int p = 0; p < count; ++p)
        for (int row = 0; row < 64; ++row)
            for (int ch = 0; ch < channels; ++ch) {
                const bool note = (row + ch) % 2 == 0;
                const uint8_t effect = static_cast<uint8_t>((row + p) % 16);
                uint8_t param = static_cast<uint8_t>(Next());
                if (effect == 0xB || effect == 0xD)
                    param = row == 63 ? 0 : static_cast<uint8_t>(effect == 0xD ? 0x70 : 0x40);
                PutModCell(b, note ? kPeriods[(row + ch) % 10] : 0,
                           note ? static_cast<uint8_t>(1 + ch % 3) : 0, effect, param);
            }
    return b;
}

ModLayout BaseMod(const std::string& tag, int fileChannels, int patterns) {
    ModLayout layout;
    layout.tag = tag;
    layout.songLength = patterns;
    for (int i = 0; i < patterns; ++i)
        layout.orders[i] = static_cast<uint8_t>(i);
    layout.restart = 0;
    for (int s = 0; s < 3; ++s) {
        ModSample& sample = layout.samples[s];
        const std::vector<int8_t> wave = Wave(64 + 32 * s, 16 + 8 * s);
        sample.data.assign(wave.begin(), wave.end());
        sample.lengthWords = static_cast<uint16_t>(sample.data.size() / 2);
        sample.finetuneByte = static_cast<uint8_t>(s * 5);
        sample.volume = static_cast<uint8_t>(40 + s * 10);
        sample.loopStartWords = s == 2 ? 0 : 8;
        sample.loopLengthWords = s == 1 ? 1 : 16;
    }
    layout.patternData = ModPatterns(patterns, fileChannels);
    return layout;
}

// XM cells: notes with instruments, volume-column commands and every effect letter.
std::vector<PlacedCell> XmCells(int rows, int channels) {
    std::vector<PlacedCell> cells;
    for (int row = 0; row < rows; ++row)
        for (int ch = 0; ch < channels; ++ch) {
            Cell c;
            if ((row + ch) % 3 == 0)
                c.note = static_cast<uint8_t>(row % 7 == 6 ? 97 : 37 + (row * 5 + ch) % 36);
            c.instrument = c.note ? static_cast<uint8_t>(1 + (row + ch) % 2) : 0;
            c.volume = static_cast<uint8_t>((row % 4) ? 0x10 + Next() % 0xF0 : 0);
            c.effect = static_cast<uint8_t>((row * 3 + ch) % 34);
            c.param = static_cast<uint8_t>(Next());
            if (c.effect == 0xB || c.effect == 0xD)
                c.param = 0;
            cells.push_back({row, ch, c});
        }
    return cells;
}

XmInstrument XmInstrumentOf(int index) {
    XmInstrument ins;
    ins.name = "ins" + std::to_string(index);
    for (int k = 0; k < 96; ++k)
        ins.keyMap[k] = static_cast<uint8_t>(k < 48 ? 0 : 1);
    ins.volume.points = {{0, 0}, {4, 64}, {16, 40}, {40, 20}, {80, 0}};
    ins.volume.sustain = 2;
    ins.volume.loopStart = 1;
    ins.volume.loopEnd = 3;
    ins.volume.flags = static_cast<uint8_t>(index == 1 ? 7 : 1);
    ins.panning.points = {{0, 32}, {10, 0}, {20, 64}};
    ins.panning.flags = 5;
    ins.panning.loopEnd = 2;
    ins.vibratoType = static_cast<uint8_t>(index % 4);
    ins.vibratoSweep = 8;
    ins.vibratoDepth = 6;
    ins.vibratoRate = 20;
    ins.fadeout = 0x400;
    XmSample eight;
    eight.data = DeltaEncode8(Wave(200, 25));
    eight.type = 1;
    eight.loopStartBytes = 50;
    eight.loopLengthBytes = 100;
    eight.relativeNote = static_cast<int8_t>(index * 2);
    eight.finetune = -20;
    XmSample sixteen;
    std::vector<int16_t> wide(150);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<int16_t>((i % 30) * 2000 - 30000);
    sixteen.data = DeltaEncode16(wide);
    sixteen.type = 0x10 | 2;
    sixteen.loopStartBytes = 20;
    sixteen.loopLengthBytes = 200;
    sixteen.panning = 40;
    ins.samples = {eight, sixteen};
    return ins;
}

XmLayout BaseXm(int channels) {
    XmLayout layout;
    layout.channels = static_cast<uint16_t>(channels);
    layout.patterns.push_back(XmPatternOf(32, channels, XmCells(32, channels)));
    layout.patterns.push_back(XmPatternOf(16, channels, XmCells(16, channels)));
    layout.orders = {0, 1, 0};
    layout.restart = 1;
    layout.instruments = {XmInstrumentOf(1), XmInstrumentOf(2)};
    return layout;
}

Bytes Cut(Bytes bytes, size_t drop) {
    bytes.resize(bytes.size() > drop ? bytes.size() - drop : 0);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds CORPUS_DIR\n");
        return 2;
    }
    g_root = argv[1];

    Save("mod-mk", BuildMod(BaseMod("M.K.", 4, 2)));
    Save("mod-flt8", BuildMod(BaseMod("FLT8", 4, 2)));
    Save("mod-6chn", BuildMod(BaseMod("6CHN", 6, 1)));
    Save("mod-12ch", BuildMod(BaseMod("12CH", 12, 1)));
    Save("mod-cut-sample", Cut(BuildMod(BaseMod("M.K.", 4, 1)), 100));
    Save("mod-cut-pattern", Cut(BuildMod(BaseMod("M.K.", 4, 1)), 900));

    const XmLayout xm = BaseXm(4);
    Save("xm-basic", BuildXm(xm));
    XmLayout amiga = BaseXm(3);
    amiga.flags = 0;
    amiga.speed = 3;
    amiga.bpm = 200;
    amiga.orders = {0, 5, 1};  // pattern 5 missing: played as 64 empty rows
    Save("xm-amiga-missing-pattern", BuildXm(amiga));
    XmLayout wide = BaseXm(32);
    wide.patterns.resize(1);
    wide.patterns.push_back(XmPattern{});  // stored empty
    wide.orders = {1, 0};
    Save("xm-32ch", BuildXm(wide));
    Save("xm-cut-sample", Cut(BuildXm(xm), 150));
    Save("xm-cut-instrument", Cut(BuildXm(xm), 700));
    XmLayout corrupt = BaseXm(2);
    corrupt.instruments[0].sampleHeaderSize = 12;
    Save("xm-bad-sample-header", BuildXm(corrupt));
    return g_failures == 0 ? 0 : 1;
}
