// Loudness measurement for tests: integrated loudness after ITU-R BS.1770-4 (K-weighting,
// 400 ms blocks overlapping by 75 %, absolute gate at -70 LUFS, relative gate 10 LU below the
// absolute-gated level), for interleaved 16-bit stereo, both channels weighted 1.
//
// Units: LUFS (loudness units relative to full scale; a full-scale 1 kHz sine in both channels
// reads about 0 LUFS). Returns -inf-like -200 for silence or input shorter
// than one block. Works at any sample rate: the two K-weighting biquads are designed for it.
//
// Lifecycle: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace music {

struct Biquad {
    double b0, b1, b2, a1, a2;  // a0 normalised to 1
};

// The two stages of the K-weighting filter at `sampleRate`: the high-frequency shelf (about
// +4 dB above 2 kHz, modelling the head) and the RLB high-pass (about 38 Hz).
Biquad KWeightingShelf(double sampleRate);
Biquad KWeightingHighPass(double sampleRate);

double IntegratedLoudness(const int16_t* interleavedStereo, size_t frames, double sampleRate);

}  // namespace music
