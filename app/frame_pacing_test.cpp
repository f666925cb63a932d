#include "app/frame_pacing.h"

#include <gtest/gtest.h>

namespace {

TEST(FramePacing, FactorFromElapsedMilliseconds) {
    EXPECT_DOUBLE_EQ(FrameFactor(kFirstFrameElapsedMs), 1.0);
    EXPECT_DOUBLE_EQ(FrameFactor(15), 0.5);
    EXPECT_DOUBLE_EQ(FrameFactor(45), 1.0);
    EXPECT_DOUBLE_EQ(FrameFactor(0), 0.0);
    EXPECT_DOUBLE_EQ(FrameFactor(1), 1.0 / 30.0);
    EXPECT_DOUBLE_EQ(FrameFactor(29), 29.0 / 30.0);
    EXPECT_DOUBLE_EQ(FrameFactor(0xFFFFFFFFu), 1.0);
}

TEST(FramePacing, ClockWrapGivesTheSmallDifference) {
    EXPECT_EQ(ClockDifferenceMs(0xFFFFFFF0u, 0x00000005u), 0x15u);
    EXPECT_DOUBLE_EQ(FrameFactor(ClockDifferenceMs(0xFFFFFFFFu, 14u)), 0.5);
    EXPECT_EQ(ClockDifferenceMs(1000u, 1000u), 0u);
}

}  // namespace
