/*
 * Checks the scene arithmetic against worked numbers, with no device involved. Most cases feed one
 * function and compare its result within a small tolerance, since the values are rounded to single
 * precision. The longest one steps the sun's angle across its wrap and passes it on to the glow
 * and cloud rules, to show that neither notices the jump.
 */
#include "scene/frame_math.h"

#include "flare/sun_flare_math.h"
#include "planet/planet_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(LoadingScreen, MaskUncoversOneSegmentPerStep) {
    const struct {
        int step;
        // Steps 9 and -1 must give the same edges as 6 and 0, which pins the clamping at both
        // ends.
        float left;  // of the mask relative to the bar's centre; its right edge stays at 0.0536
    } cases[] = {{6, -0.052f}, {3, 0.0008f}, {0, 0.0536f}, {9, -0.052f}, {-1, 0.0536f}};
    for (const auto& c : cases) {
        const LoadingQuad mask = MaskQuad(c.step);
        // The quad is drawn translated, so its real edge is x + left: for step 6, 0.0536 - 0.1056
        // = -0.052.
        EXPECT_NEAR(mask.x + mask.left, c.left, 1e-6f) << "step " << c.step;
        EXPECT_FLOAT_EQ(mask.x + mask.right, 0.0536f) << "step " << c.step;
        EXPECT_EQ(mask.colour, 0xFF000000u);
        EXPECT_FLOAT_EQ(mask.y, BarQuad().y);
    }
    // Each step uncovers 0.0176, one of the bar's six segments.
    for (int step = 1; step <= 6; ++step)
        EXPECT_NEAR(MaskQuad(step - 1).left - MaskQuad(step).left, 0.0176f, 1e-6f);
    EXPECT_FLOAT_EQ(SplashQuad().right, 0.1224f);
    EXPECT_FLOAT_EQ(BarQuad().halfHeight, 0.00375f);
}

TEST(FrameScales, AimAndGlowFollowTheDistance) {
    // 3.4999 and 3.5 sit on either side of the aim scale's branch and must nearly agree, while 1.4
    // shows that the slope goes on below 0.4 with no floor.
    const struct {
        float distance, aim, glow;
    } cases[] = {
        {1.4f, 0.37f, 0.56f}, {1.5f, 0.4f, 0.5571429f}, {3.4999f, 0.99997f, 0.5000029f},
        {3.5f, 1.0f, 0.5f},   {5.0f, 1.0f, 0.4571429f}, {21.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(AimScale(c.distance), c.aim, 1e-5f) << c.distance;
        EXPECT_NEAR(GlowScale(c.distance), c.glow, 1e-6f) << c.distance;
    }
    EXPECT_LT(GlowScale(30.0f), 0.0f);
}

TEST(FadeIn, OpaqueBlackFadingOverFourteenFrames) {
    float level = 1.0f;
    int frames = 0;
    uint32_t previous = 0xFFFFFFFFu;
    // Repeats the frame routine's fade loop: draw while the level is above 0, then subtract.
    // Thirteen steps leave 1 - 13 x 0.075 = 0.025, which still draws a fourteenth frame; the next
    // step ends it.
    while (level > 0.0f) {
        const uint32_t colour = FadeColour(level);
        EXPECT_EQ(colour & 0x00FFFFFFu, 0u) << "the fade is black";
        // Alpha is the top byte and the rest is zero, so comparing whole colours compares alphas.
        // The all-ones start value lets the first frame, 0xFF000000, pass too.
        EXPECT_LT(colour, previous);
        previous = colour;
        level -= 0.07500000298023224f;
        ++frames;
    }
    EXPECT_EQ(frames, 14);
    EXPECT_EQ(FadeColour(1.0f), 0xFF000000u);
    EXPECT_EQ(FadeColour(1.5f), 0xFF000000u);
    EXPECT_EQ(FadeColour(-0.2f), 0u);
    // The last level is about 0.025, and 0.025 x 255 = 6.4 is truncated to 6.
    EXPECT_EQ(previous >> 24, 6u) << "the last fade frame";
}

TEST(Sun, FirstAngleWithin140DegreesOfTheCamera) {
    // Must use the same shortened pi as FirstSunAngle, so that the conversion cancels out in the
    // comparisons.
    const double radiansPerDegree = 3.14159 / 180.0;
    EXPECT_NEAR(FirstSunAngle(0, 90.0f), -50.0 * radiansPerDegree, 1e-6);
    EXPECT_NEAR(FirstSunAngle(32767, 90.0f), 230.0 * radiansPerDegree, 1e-6);
    // The range has no exact middle draw: 16383 x 280 / 32767 is 139.9957, which lands 0.0043
    // degrees short of the azimuth.
    EXPECT_NEAR(FirstSunAngle(16383, 200.0f) / radiansPerDegree, 200.0 - 0.0043, 1e-3);
}

TEST(ViewFrameMath, BackAndUnbankedUp) {
    const ViewFrame frame = MakeViewFrame({0.0f, 0.0f, -3.0f}, {0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(frame.back.z, -1.0f);
    EXPECT_NEAR(frame.up.x, 0.0f, 1e-7f);
    EXPECT_NEAR(frame.up.y, 1.0f, 1e-7f);
    EXPECT_NEAR(frame.up.z, 0.0f, 1e-7f);
    // Looking down at 45 degrees: up stays perpendicular to the view and its length is the
    // view's horizontal part.
    const ViewFrame tilted = MakeViewFrame({0.0f, 1.0f, -1.0f}, {0.0f, 0.0f, 0.0f});
    const Vector3 n = Vec3Normalize(Vector3{0.0f, -1.0f, 1.0f});
    EXPECT_NEAR(Vec3Dot(tilted.up, n), 0.0f, 1e-6f);
    EXPECT_NEAR(Vec3Length(tilted.up), std::sqrt(0.5f), 1e-6f);
    EXPECT_GT(tilted.up.y, 0.0f);
}

// The sun angle as the frame routine moves it, stepped across its wrap: every glow row of both
// groups turns by its usual step (modulo whole turns) on every frame, the wrap frame included, and
// the cloud drift goes on exactly as it would for an angle never wrapped.
TEST(SunAngle, GlowSpinsAndCloudsMoveEvenlyAcrossTheWrap) {
    const Vector3 eye{0.0f, 0.5f, -5.0f};
    const Vector3 lookAt{0.0f, 0.0f, 0.0f};
    const double kStep = static_cast<double>(0.0012f);
    const struct {
        const GlowDraw* rows;
        int count;
        char name;
    } groups[] = {{kGroupA, kGroupACount, 'A'}, {kGroupB, kGroupBCount, 'B'}};

    // Writes the spin of each row, group A first and then B, for one sun angle. The fades are held
    // fixed, so between calls only spinBase changes.
    auto spins = [&](double angle, float out[kGroupACount + kGroupBCount]) {
        const SunView view = ComputeSunView(static_cast<float>(angle), eye, lookAt);
        const GlowFades fades{0.5f, 1.0f, 1.0f, 1.0f, view.spinBase};
        int k = 0;
        for (const auto& group : groups)
            for (int i = 0; i < group.count; ++i)
                out[k++] = ResolveGlowDraw(group.rows[i], fades).spin;
    };

    double angle = WrapSunAngle(5.0 * kStep);  // five frames before the wrap
    // Follows the same steps without wrapping and goes below zero; it is the reference for the
    // cloud drift.
    double unwrapped = angle;
    CloudDrift drift, reference;
    float before[kGroupACount + kGroupBCount];
    spins(angle, before);
    // Both drifts get the same starting angle before the loop, so their later results can be
    // compared frame by frame.
    float cloudsBefore = drift.Advance(angle);
    reference.Advance(unwrapped);
    bool wrapped = false;
    for (int frame = 0; frame < 12; ++frame) {
        const double next = StepSunAngle(angle, 1.0);
        ASSERT_GE(next, 0.0);
        ASSERT_LT(next, kSunAnglePeriod);
        // Each step lowers the angle, so a rise can only be the wrap.
        wrapped = wrapped || next > angle;
        angle = next;
        unwrapped -= kStep;
        float after[kGroupACount + kGroupBCount];
        spins(angle, after);
        int k = 0;
        for (const auto& group : groups) {
            for (int i = 0; i < group.count; ++i, ++k) {
                const double usual = -8.0 * kStep * static_cast<double>(group.rows[i].spinScale);
                const double moved = static_cast<double>(after[k]) - before[k];
                // remainder drops whole turns. A row with spinScale 0.05 moves by 8 x 5 x 0.05 = 2
                // turns at the wrap, which leaves nothing here beyond rounding.
                const double offTurn = std::remainder(moved - usual, 2.0 * 3.141592653589793);
                EXPECT_NEAR(offTurn, 0.0, 1e-3)
                    << "row " << group.name << i << " at frame " << frame << ", angle " << angle;
            }
        }
        std::copy(after, after + kGroupACount + kGroupBCount, before);
        // One Advance per frame for each drift: the expected change is that of a single step,
        // 0.0012 / 80 = 0.000015.
        const float clouds = drift.Advance(angle);
        EXPECT_NEAR(clouds - cloudsBefore, kStep / 80.0, 1e-6) << "frame " << frame;
        EXPECT_NEAR(clouds, reference.Advance(unwrapped), 1e-6) << "frame " << frame;
        cloudsBefore = clouds;
    }
    EXPECT_TRUE(wrapped) << "the steps never crossed the wrap";
}

// Any angle lands in [0, period); a step never leaves it.
TEST(SunAngle, WrapKeepsTheRange) {
    // -1e-18 plus the period rounds to the period itself and must come out as 0. Doubles near 31.4
    // are about 3.6e-15 apart, so the period less 1e-15 is again the period.
    for (double a : {-1e-18, -0.0012, 0.0, 1.0, kSunAnglePeriod, kSunAnglePeriod - 1e-15,
                     3.0 * kSunAnglePeriod + 0.25, -7.0 * kSunAnglePeriod - 0.25}) {
        const double w = WrapSunAngle(a);
        EXPECT_GE(w, 0.0) << a;
        EXPECT_LT(w, kSunAnglePeriod) << a;
        // The result may differ from the input only by whole periods, so returning some constant
        // within the range would not pass.
        EXPECT_NEAR(std::remainder(w - a, kSunAnglePeriod), 0.0, 1e-9) << a;
    }
}

}  // namespace
