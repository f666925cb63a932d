// Frame pacing of the polling loop. One time unit is one nominal frame of 30 ms; each frame
// advances the show by the duration of the previous frame call in time units, capped at 1.0, so
// below about 33 frames per second the animation slows down instead of taking larger steps.
//
// The duration is read from a fine clock (the performance counter, given as ticks and ticks per
// second) in fractional milliseconds. The millisecond clock is not fine enough: on Windows 10
// 2004 and later it moves in 15.625 ms steps for a process that has not raised the timer
// resolution, so a 60 Hz frame would read 15.6 or 31.3 ms and a 144 Hz frame mostly 0.
#pragma once

#include <cstdint>

constexpr double kFrameUnitMs = 30.0;

// elapsed / 30, at most 1.0; 0 for a frame call that took no measurable time.
inline double FrameFactor(double elapsedMs) {
    const double factor = elapsedMs / kFrameUnitMs;
    return factor > 1.0 ? 1.0 : factor;
}

// Milliseconds between two readings of a counter with `ticksPerSecond` ticks a second. The
// difference is taken unsigned, so a counter that wraps still gives the small difference.
inline double TicksToMs(uint64_t startTicks, uint64_t endTicks, uint64_t ticksPerSecond) {
    if (ticksPerSecond == 0) {
        return kFrameUnitMs;
    }
    const uint64_t ticks = endTicks - startTicks;
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(ticksPerSecond);
}

// The factor each frame gets. The first frame after construction or Restart gets 1.0, every
// later one the duration of the frame call before it.
class FramePacer {
  public:
    explicit FramePacer(uint64_t ticksPerSecond) : ticksPerSecond_(ticksPerSecond) {}

    double NextFactor() const { return FrameFactor(elapsedMs_); }
    void FrameCalled(uint64_t startTicks, uint64_t endTicks) {
        elapsedMs_ = TicksToMs(startTicks, endTicks, ticksPerSecond_);
    }
    // After a pause in drawing (the display was off): the next frame is a plain 1.0 again.
    void Restart() { elapsedMs_ = kFrameUnitMs; }

  private:
    uint64_t ticksPerSecond_;
    double elapsedMs_ = kFrameUnitMs;
};
