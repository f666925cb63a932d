// Frame pacing of the polling loop. One time unit is one nominal frame of 30 ms; each frame
// advances the show by the duration of the previous frame call in time units, capped at 1.0, so
// below about 33 frames per second the animation slows down instead of taking larger steps.
#pragma once

#include <cstdint>

constexpr uint32_t kFrameUnitMs = 30;
// The loop starts as if the previous frame had taken exactly one unit: the first factor is 1.0.
constexpr uint32_t kFirstFrameElapsedMs = kFrameUnitMs;

// Milliseconds between two readings of the wrapping 32-bit millisecond clock.
inline uint32_t ClockDifferenceMs(uint32_t start, uint32_t end) { return end - start; }

// elapsed / 30 in double precision, at most 1.0; 0 for a frame call under one millisecond.
inline double FrameFactor(uint32_t elapsedMs) {
    const double factor = static_cast<double>(elapsedMs) / kFrameUnitMs;
    return factor > 1.0 ? 1.0 : factor;
}
