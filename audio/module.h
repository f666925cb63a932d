// A tracker module in memory: the one shape that every loader (MOD, XM) fills and the player
// reads. Plain data, no behaviour; a loaded Module is immutable while a Player plays it.
//
// Conventions shared by loaders and player:
//  - Notes: 0 = none, 1..96 = C-0..B-7 (note 49 = C-4), kNoteKeyOff = key off. A MOD period is
//    stored as the nearest note on the finetune-0 table, with C-4 (note 49) = Amiga period 428
//    (1712 in the four-times-finer units the player uses), so a sample with finetune 0 and
//    relative note 0 plays C-4 at 8363 Hz.
//  - Instruments: 0 in a cell = none, 1..instruments.size() otherwise. A MOD sample becomes an
//    instrument with one sample and a key map of all zeros.
//  - Effects use FastTracker 2's numbering for both formats: 0x0..0xF as ProTracker, then
//    G=16, H=17, K=20, L=21, P=25, R=27, T=29, X=33. The E commands stay effect 0xE with the
//    sub-command in the parameter's high nibble.
//  - Volume column: the raw XM byte (0 = nothing, 0x10..0x50 set volume 0..64, 0x60.. slides,
//    ...); MOD cells always hold 0.
//  - Sample data is 16-bit signed whatever its source depth (8-bit values are scaled by 256),
//    with `loopLength` 0 meaning no loop. Lengths and loop points are in sample frames and are
//    already clamped by the loader so that loopStart + loopLength <= data.size().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audio {

constexpr uint8_t kNoteKeyOff = 97;
constexpr int kMaxChannels = 32;
constexpr int kMaxRows = 256;
constexpr int kKeyMapSize = 96;
constexpr int kMaxEnvelopePoints = 12;

enum class ModuleFormat : uint8_t { Mod, Xm };

enum class LoopType : uint8_t { None, Forward, PingPong };

struct Sample {
    std::string name;
    std::vector<int16_t> data;  // one value per sample frame (mono)
    uint32_t loopStart = 0;     // frames
    uint32_t loopLength = 0;    // frames; 0 = no loop
    LoopType loop = LoopType::None;
    uint8_t volume = 64;      // 0..64
    int8_t finetune = 0;      // -128..127, 1/128 semitone (a MOD nibble n becomes n * 16)
    uint8_t panning = 128;    // 0 (left)..255 (right)
    bool hasPanning = false;  // XM: true, a note with this sample sets the channel's panning
    int8_t relativeNote = 0;  // semitones
    bool sixteenBit = false;  // the depth it was stored at (informational)
};

struct EnvelopePoint {
    uint16_t tick = 0;  // ticks from the envelope's start, increasing
    uint8_t value = 0;  // 0..64
};

struct Envelope {
    bool enabled = false;
    bool sustain = false;
    bool loop = false;
    uint8_t pointCount = 0;  // 0..12; an enabled envelope has at least 1
    uint8_t sustainPoint = 0;
    uint8_t loopStart = 0;
    uint8_t loopEnd = 0;
    EnvelopePoint points[kMaxEnvelopePoints];
};

struct Instrument {
    std::string name;
    std::vector<Sample> samples;
    uint8_t keyMap[kKeyMapSize] = {};  // note 1..96 -> index into samples
    Envelope volumeEnvelope;
    Envelope panningEnvelope;
    uint16_t fadeout = 0;     // subtracted from a 65536 scale each tick after key off
    uint8_t vibratoType = 0;  // 0 sine, 1 square, 2 ramp down, 3 ramp up
    uint8_t vibratoSweep = 0;
    uint8_t vibratoDepth = 0;
    uint8_t vibratoRate = 0;
};

struct Cell {
    uint8_t note = 0;
    uint8_t instrument = 0;
    uint8_t volume = 0;  // XM volume column byte
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct Pattern {
    uint16_t rows = 64;       // 1..256
    std::vector<Cell> cells;  // rows * Module::channels, row-major
};

struct Module {
    ModuleFormat format = ModuleFormat::Mod;
    std::string title;
    std::string tracker;                  // XM tracker name or the MOD tag, for display
    uint16_t channels = 4;                // 1..32
    std::vector<uint8_t> orders;          // pattern numbers, at least one
    uint16_t restartPosition = 0;         // order index the song loops to; < orders.size()
    bool linearFrequencies = false;       // XM flag; MOD is always Amiga
    uint8_t initialSpeed = 6;             // ticks per row, 1..31
    uint8_t initialTempo = 125;           // BPM, 32..255
    uint8_t initialGlobalVolume = 64;     // 0..64
    std::vector<uint8_t> channelPanning;  // per channel, 0..255 (MOD: hard L/R pattern LRRL)
    std::vector<Pattern> patterns;        // every order entry names an existing pattern
    std::vector<Instrument> instruments;
};

}  // namespace audio
