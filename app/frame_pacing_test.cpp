#include "app/frame_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(FramePacing, FactorFromElapsedMilliseconds) {
    EXPECT_DOUBLE_EQ(FrameFactor(kFrameUnitMs), 1.0);
    EXPECT_DOUBLE_EQ(FrameFactor(15), 0.5);
    EXPECT_DOUBLE_EQ(FrameFactor(45), 1.0);
    EXPECT_DOUBLE_EQ(FrameFactor(0), 0.0);
    EXPECT_DOUBLE_EQ(FrameFactor(1), 1.0 / 30.0);
    EXPECT_DOUBLE_EQ(FrameFactor(16.5), 0.55);
}

TEST(FramePacing, FirstFrameAndRestartGetOneAndCounterWrapGivesTheSmallDifference) {
    FramePacer pacer(1000);
    EXPECT_DOUBLE_EQ(pacer.NextFactor(), 1.0);
    pacer.FrameCalled(0xFFFFFFFFFFFFFFF0ull, 0x5ull);  // 0x15 ticks = 21 ms across the wrap
    EXPECT_DOUBLE_EQ(pacer.NextFactor(), 21.0 / 30.0);
    pacer.FrameCalled(100, 100);
    EXPECT_DOUBLE_EQ(pacer.NextFactor(), 0.0);
    pacer.Restart();
    EXPECT_DOUBLE_EQ(pacer.NextFactor(), 1.0);
    EXPECT_DOUBLE_EQ(FramePacer(0).NextFactor(), 1.0);
}

// A clock that is read in whole steps of `resolutionNs` (rounded down, as a tick counter is)
// and reported as ticks of `tickNs`.
struct SimulatedClock {
    uint64_t resolutionNs;
    uint64_t tickNs;
    uint64_t Read(uint64_t trueNs) const { return (trueNs / resolutionNs) * resolutionNs / tickNs; }
};

// Drives the pacer through `frames` frame calls that each really take `frameNs`, starting at an
// odd phase against the clock's steps, and returns the largest difference between the factor a
// frame got and the factor its predecessor's true duration gives.
double LargestStepError(const SimulatedClock& clock, uint64_t frameNs, int frames) {
    FramePacer pacer(1000000000ull / clock.tickNs);
    const double trueFactor = FrameFactor(static_cast<double>(frameNs) / 1e6);
    uint64_t now = 7777777;
    double worst = 0;
    for (int i = 0; i < frames; ++i) {
        if (i > 0) {
            worst = std::max(worst, std::fabs(pacer.NextFactor() - trueFactor));
        }
        const uint64_t start = clock.Read(now);
        now += frameNs;
        pacer.FrameCalled(start, clock.Read(now));
    }
    return worst;
}

TEST(FramePacing, StepErrorAtSixtyAndOneHundredFortyFourHertzByClockResolution) {
    const uint64_t at60 = 16666667;
    const uint64_t at144 = 6944444;
    const struct {
        const char* clock;
        SimulatedClock simulated;
        double worstAt60;  // bounds the largest error of the factor at each rate
        double worstAt144;
        bool fineEnough;
    } cases[] = {
        // The millisecond clock without a raised timer resolution on current Windows: a 60 Hz
        // frame reads 15.6 or 31.3 ms, a 144 Hz frame 0 or 15.6 ms.
        {"15.625 ms steps", {15625000, 1000000}, 0.55, 0.55, false},
        {"1 ms steps", {1000000, 1000000}, 1.0 / 30 + 1e-9, 1.0 / 30 + 1e-9, false},
        // The performance counter of current Windows: 10 MHz.
        {"performance counter", {100, 100}, 1e-5, 1e-5, true},
    };
    for (const auto& c : cases) {
        const double e60 = LargestStepError(c.simulated, at60, 600);
        const double e144 = LargestStepError(c.simulated, at144, 1440);
        EXPECT_LE(e60, c.worstAt60) << c.clock;
        EXPECT_LE(e144, c.worstAt144) << c.clock;
        // What the loop reads its durations from must keep every step within a thousandth of a
        // time unit; the coarse clocks visibly do not.
        EXPECT_EQ(e60 < 1e-3 && e144 < 1e-3, c.fineEnough) << c.clock;
    }
}

}  // namespace
