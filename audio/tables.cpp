#include "audio/tables.h"

#include <cmath>

namespace audio {
namespace {

struct SineTable {
    int16_t half[32];  // |sin| over half a period, 0..255 (ProTracker's values, truncated)
    int8_t autoVib[256];
    SineTable() {
        const double pi = 3.14159265358979323846;
        for (int i = 0; i < 32; ++i)
            half[i] = static_cast<int16_t>(255.0 * std::sin(pi * i / 32.0));
        for (int i = 0; i < 256; ++i)
            autoVib[i] = static_cast<int8_t>(std::lround(64.0 * std::sin(2.0 * pi * i / 256.0)));
    }
};

const SineTable& Sines() {
    static const SineTable table;
    return table;
}

// ProTracker's periods at finetune 0 for C-0..B-4 (notes 25..84 here). They are not exactly
// 2^(1/12) steps (the trackers' rounding is irregular), and songs tuned by ear against them beat
// differently if they are recomputed.
// clang-format off
const int16_t kProTrackerPeriods[60] = {
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906,  // C-0 .. B-0
    856,  808,  762,  720,  678,  640,  604,  570,  538,  508,  480, 453,  // C-1 .. B-1
    428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240, 226,  // C-2 .. B-2
    214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120, 113,  // C-3 .. B-3
    107,  101,  95,   90,   85,   80,   76,   72,   68,   64,   60,  56};  // C-4 .. B-4
// clang-format on

}  // namespace

int32_t AmigaPeriod(int note, int finetune) {
    const int index = note - 25;
    if (index >= 0 && index < 60) {
        if (finetune == 0)
            return kProTrackerPeriods[index] * 4;
        // The finetuned tables follow the equal-tempered curve from C-0 = 1712, rounded.
        const double exact = 1712.0 * std::exp2(-index / 12.0 - (finetune & ~7) / 1536.0);
        return static_cast<int32_t>(std::lround(exact)) * 4;
    }
    // Outside ProTracker's range: the equal-tempered curve through C-2 = 428.
    const double semis = (note - 49) + (finetune & ~7) / 128.0;
    return static_cast<int32_t>(std::lround(428.0 * std::exp2(-semis / 12.0) * 4.0));
}

// FastTracker 2 keeps 16 finetune steps per semitone (finetune / 8), not 128: songs detuned
// against each other beat at the rate those coarser steps give.
int32_t LinearPeriod(int note, int finetune) {
    return 7680 - (note - 1) * 64 - (finetune >> 3) * 4;
}

double AmigaFrequency(int32_t period, bool palClock) {
    if (period <= 0)
        return 0.0;
    // PAL: 3546895 Hz / ProTracker period; FT2: 8363 Hz at period 1712.
    return palClock ? 3546895.0 * 4.0 / period : 8363.0 * 1712.0 / period;
}

double LinearFrequency(int32_t period) {
    return 8363.0 * std::exp2((4608 - period) / 768.0);
}

int WaveformValue(int waveform, int position) {
    position &= 63;
    switch (waveform & 3) {
        case 1:                         // ramp down: starts at the top like ProTracker's
            return 255 - position * 8;  // 255 .. -249
        case 2:
            return position < 32 ? 255 : -255;
        default: {
            const int v = Sines().half[position & 31];
            return position < 32 ? v : -v;
        }
    }
}

int AutoVibratoValue(int type, int position) {
    position &= 255;
    switch (type & 3) {
        case 1:
            return position < 128 ? 64 : -64;
        case 2:
            return 64 - position / 2;  // 64 .. -63
        case 3:
            return position / 2 - 64;  // -64 .. 63
        default:
            return Sines().autoVib[position];
    }
}

}  // namespace audio
