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

// ProTracker's own periods for its 36 notes (C-1..B-3 in its naming, notes 37..72 here), one
// table per finetune 0..7 and -8..-1 as the nibble stores them. Each was rounded by hand and a
// few steps are irregular, so a finetuned sample plays in tune with other players only when
// its lowest octave comes from these values; the octaves above are that octave halved exactly
// (the reference player keeps the fractions; times four, two octaves stay whole), not the
// rounded rows below it.
// clang-format off
const int16_t kProTrackerFinetunePeriods[16][36] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
     428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
     214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},  // finetune 0
    {850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450,
     425, 401, 379, 357, 337, 318, 300, 284, 268, 253, 239, 225,
     213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113},  // finetune 1
    {844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447,
     422, 398, 376, 355, 335, 316, 298, 282, 266, 251, 237, 224,
     211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112},  // finetune 2
    {838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444,
     419, 395, 373, 352, 332, 314, 296, 280, 264, 249, 235, 222,
     209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111},  // finetune 3
    {832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441,
     416, 392, 370, 350, 330, 312, 294, 278, 262, 247, 233, 220,
     208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110},  // finetune 4
    {826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437,
     413, 390, 368, 347, 328, 309, 292, 276, 260, 245, 232, 219,
     206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109},  // finetune 5
    {820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434,
     410, 387, 365, 345, 325, 307, 290, 274, 258, 244, 230, 217,
     205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109},  // finetune 6
    {814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431,
     407, 384, 363, 342, 323, 305, 288, 272, 256, 242, 228, 216,
     204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108},  // finetune 7
    {907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480,
     453, 428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240,
     226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120},  // finetune -8
    {900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477,
     450, 425, 401, 379, 357, 337, 318, 300, 284, 268, 253, 238,
     225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119},  // finetune -7
    {894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474,
     447, 422, 398, 376, 355, 335, 316, 298, 282, 266, 251, 237,
     223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118},  // finetune -6
    {887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470,
     444, 419, 395, 373, 352, 332, 314, 296, 280, 264, 249, 235,
     222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118},  // finetune -5
    {881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467,
     441, 416, 392, 370, 350, 330, 312, 294, 278, 262, 247, 233,
     220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117},  // finetune -4
    {875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463,
     437, 413, 390, 368, 347, 328, 309, 292, 276, 260, 245, 232,
     219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116},  // finetune -3
    {868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460,
     434, 410, 387, 365, 345, 325, 307, 290, 274, 258, 244, 230,
     217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115},  // finetune -2
    {862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457,
     431, 407, 384, 363, 342, 323, 305, 288, 272, 256, 242, 228,
     216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114},  // finetune -1
};
// clang-format on

}  // namespace

int32_t ProTrackerPeriod(int note, int finetune) {
    const int index = note - 37;
    const int nibble = (finetune >> 4) & 15;  // -128..112 in 1/128 semitone -> 0..15
    const int octave = index >= 0 ? index / 12 : -((11 - index) / 12);
    const int step = index - octave * 12;
    const int32_t base = kProTrackerFinetunePeriods[nibble][step] * 4;
    if (octave >= 0)
        return octave <= 4 ? base >> octave : AmigaPeriod(note, finetune);
    return -octave <= 4 ? base << -octave : AmigaPeriod(note, finetune);
}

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
