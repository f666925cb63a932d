// The planet's pure rules: map sizes per card, the glare exponent, the cloud drift.
#include "planet/planet_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

struct MapCase {
    const char* name;
    int detail;
    CardLimits card;
    MapSize planet;
    MapSize colour;
    MapSize sky;
};

TEST(MapSizeTest, FollowsDetailWidthAndMemory) {
    const CardLimits big = {true, 8192, 512 * kMiB};
    const MapCase cases[] = {
        {"level 1", 1, big, {2048, 1024}, {2048, 1024}, {2048, 1024}},
        {"level 2", 2, big, {2048, 2048}, {2048, 2048}, {2048, 2048}},
        {"level 3", 3, big, {4096, 2048}, {8192, 4096}, {4096, 2048}},
        {"unknown level 0", 0, big, {2048, 1024}, {2048, 1024}, {2048, 1024}},
        {"unknown level 7", 7, big, {2048, 1024}, {2048, 1024}, {2048, 1024}},
        {"level 3, widest 2048",
         3,
         {true, 2048, 512 * kMiB},
         {2048, 2048},
         {2048, 2048},
         {2048, 2048}},
        {"level 3, widest 4096",
         3,
         {true, 4096, 512 * kMiB},
         {4096, 2048},
         {4096, 2048},
         {4096, 2048}},
        {"level 3, widest 16384",
         3,
         {true, 16384, 4096 * kMiB},
         {4096, 2048},
         {8192, 4096},
         {4096, 2048}},
        {"level 3, 1 byte under 512 MiB",
         3,
         {true, 8192, 512 * kMiB - 1},
         {4096, 2048},
         {4096, 2048},
         {4096, 2048}},
        {"level 3, 99 MiB", 3, {true, 8192, 99 * kMiB}, {2048, 2048}, {2048, 2048}, {4096, 2048}},
        {"level 3, 1 byte under 100 MiB",
         3,
         {true, 8192, 100 * kMiB - 1},
         {2048, 2048},
         {2048, 2048},
         {4096, 2048}},
        {"level 3, exactly 100 MiB",
         3,
         {true, 8192, 100 * kMiB},
         {4096, 2048},
         {4096, 2048},
         {4096, 2048}},
        {"level 1, no memory", 1, {true, 8192, 0}, {2048, 1024}, {2048, 1024}, {2048, 1024}},
        {"level 2, no memory", 2, {true, 8192, 0}, {2048, 2048}, {2048, 2048}, {2048, 2048}},
        {"level 3, caps unread", 3, {false, 1024, 0}, {4096, 2048}, {4096, 2048}, {4096, 2048}},
        {"level 3, caps unread, memory not looked at",
         3,
         {false, 8192, 4096 * kMiB},
         {4096, 2048},
         {4096, 2048},
         {4096, 2048}},
        {"level 2, caps unread", 2, {false, 1024, 0}, {2048, 2048}, {2048, 2048}, {2048, 2048}},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MapSize planet = PlanetMapSize(c.detail, c.card);
        EXPECT_EQ(planet.width, c.planet.width);
        EXPECT_EQ(planet.height, c.planet.height);
        const MapSize colour = ColourMapSize(c.detail, c.card);
        EXPECT_EQ(colour.width, c.colour.width);
        EXPECT_EQ(colour.height, c.colour.height);
        const MapSize sky = SkyMapSize(c.detail, c.card);
        EXPECT_EQ(sky.width, c.sky.width);
        EXPECT_EQ(sky.height, c.sky.height);
    }
}

TEST(GlareExponentTest, PiecesMeetAtTheBreak) {
    EXPECT_FLOAT_EQ(GlareExponent(1.5f), 10.0f);
    EXPECT_FLOAT_EQ(GlareExponent(4.25f), 60.0f);
    EXPECT_FLOAT_EQ(GlareExponent(7.0f), 200.0f);
    EXPECT_NEAR(GlareExponent(2.875f), 35.0f, 1e-5f);  // halfway up the first piece
    // No step across the break, and it keeps rising.
    EXPECT_NEAR(GlareExponent(std::nextafter(4.25f, 5.0f)), 60.0f, 1e-4f);
    EXPECT_GT(GlareExponent(5.0f), GlareExponent(4.25f));
    EXPECT_LT(GlareExponent(4.0f), GlareExponent(4.25f));
}

constexpr double kTurn = 6.283185307179586;
constexpr double kStep = 0.0012000000569969416;  // the sun's fall per frame unit
constexpr double kLayerSpeeds[] = {4.0, 4.7, 5.5, 6.4};

// How far layer k is shifted, in map widths, modulo whole widths, into [0, 1).
double LayerPhase(double speed, double offset) {
    const double shift = speed * offset;
    return shift - std::floor(shift);
}

double PhaseDistance(double a, double b) {
    const double d = std::fabs(a - b);
    return std::fmin(d, 1.0 - d);
}

// The full warp at the nearest pass, none (and the plain program) from 2.6 radii out, and a fade
// between that never jumps or rises with distance.
TEST(DetailWarpTest, FullUpCloseFadingToNothingFarther) {
    const DetailWarp near = DetailWarpAt(1.4f);
    EXPECT_TRUE(near.active);
    EXPECT_FLOAT_EQ(near.c9[0] * 4096.0f, kDetailWarpTexels);
    EXPECT_FLOAT_EQ(near.c9[1] * 2048.0f, kDetailWarpTexels);
    // As many texels of the large map where it is drawn, and of the full-size one on a card
    // that narrows the map.
    const DetailWarp large = DetailWarpAt(1.4f, {8192, 4096});
    EXPECT_FLOAT_EQ(large.c9[0] * 8192.0f, kDetailWarpTexels);
    EXPECT_FLOAT_EQ(large.c9[1] * 4096.0f, kDetailWarpTexels);
    const DetailWarp narrowed = DetailWarpAt(1.4f, {2048, 2048});
    EXPECT_EQ(narrowed.c9[0], near.c9[0]);
    EXPECT_EQ(narrowed.c9[1], near.c9[1]);
    EXPECT_EQ(DetailWarpAt(kDetailFullDistance).c9[0], near.c9[0]);
    for (float far : {kDetailGoneDistance, 3.5f, 5.0f, 1e9f}) {
        const DetailWarp warp = DetailWarpAt(far);
        EXPECT_FALSE(warp.active) << far;
        EXPECT_EQ(warp.c9[0], 0.0f) << far;
        EXPECT_EQ(warp.c9[1], 0.0f) << far;
    }
    float last = near.c9[0];
    for (float d = kDetailFullDistance; d < kDetailGoneDistance; d += 0.01f) {
        const DetailWarp warp = DetailWarpAt(d);
        EXPECT_TRUE(warp.active) << d;
        EXPECT_LE(warp.c9[0], last) << d;
        EXPECT_LT(last - warp.c9[0], 0.02f * near.c9[0]) << d;
        EXPECT_NEAR(warp.c9[1] / near.c9[1], warp.c9[0] / near.c9[0], 1e-5f) << d;
        last = warp.c9[0];
    }
    EXPECT_LT(last, 0.1f * near.c9[0]);
}

TEST(CloudDriftTest, FirstMinutesMatchMinusAngleOver80) {
    CloudDrift drift;
    double angle = 2.5;  // unwrapped, as the sun starts
    for (int frame = 0; frame < 30 * 60 * 3; ++frame) {
        const float offset = drift.Advance(angle);
        ASSERT_NEAR(offset, -angle / 80.0, 1e-6) << "frame " << frame;
        angle -= kStep;
    }
}

TEST(CloudDriftTest, WrappingTheSunAngleByWholeTurnsCausesNoJump) {
    CloudDrift wrapped;
    CloudDrift unwrapped;
    double angle = 0.003;
    for (int frame = 0; frame < 20; ++frame) {
        double shown = std::fmod(angle, kTurn);
        if (shown < 0.0)
            shown += kTurn;
        const float a = wrapped.Advance(shown);
        const float b = unwrapped.Advance(angle);
        ASSERT_NEAR(a, b, 1e-6) << "frame " << frame << " angle " << angle;
        angle -= kStep;
    }
}

// Over three days at 30 frames a second, with the sun angle wrapped by five turns as the frame
// routine keeps it: the offset stays small, and at every frame where the offset or the angle
// wraps, each layer sits where the unbounded offset would put it (modulo whole map widths), so
// only a period that moves every layer by whole widths passes. One frame still moves it at the end.
TEST(CloudDriftTest, StaysBoundedAndInPhaseOverDays) {
    constexpr double kFiveTurns = 5.0 * kTurn;
    CloudDrift drift;
    long double angle = 1.0L;
    const long frames = 30L * 86400L * 3L;
    float offset = 0.0f;
    double lastShown = 0.0;
    int offsetWraps = 0;
    int angleWraps = 0;
    for (long frame = 0; frame < frames; ++frame) {
        double shown = std::fmod(static_cast<double>(angle), kFiveTurns);
        if (shown < 0.0)
            shown += kFiveTurns;
        const float previous = offset;
        offset = drift.Advance(shown);
        ASSERT_GE(offset, -5.0f);
        ASSERT_LE(offset, 5.0f);  // the double is below 5; the float may round to it
        const bool offsetWrapped = frame > 0 && std::fabs(offset - previous) > 1.0f;
        const bool angleWrapped = frame > 0 && shown > lastShown;
        offsetWraps += offsetWrapped;
        angleWraps += angleWrapped;
        if (offsetWrapped || angleWrapped) {
            const double unbounded = static_cast<double>(-angle / 80.0L);
            for (double speed : kLayerSpeeds)
                ASSERT_LT(PhaseDistance(LayerPhase(speed, offset), LayerPhase(speed, unbounded)),
                          1e-5)
                    << "layer speed " << speed << " at frame " << frame
                    << (offsetWrapped ? ", offset wrap" : ", angle wrap");
        }
        lastShown = shown;
        angle -= static_cast<long double>(kStep);
    }
    EXPECT_GE(offsetWraps, 10);
    EXPECT_GE(angleWraps, 200);
    const long double lastAngle = angle + static_cast<long double>(kStep);
    EXPECT_GT(static_cast<double>(-lastAngle / 80.0L), 100.0) << "far beyond one map width";
    double shown = std::fmod(static_cast<double>(angle), kFiveTurns);
    if (shown < 0.0)
        shown += kFiveTurns;
    const float next = drift.Advance(shown);
    EXPECT_NEAR(next - offset, kStep / 80.0, 1e-6);
    EXPECT_NE(next, offset);
}

}  // namespace

// The two copies of the flowing surface: copy A full and unmoved in mid-period, copy B half a
// period later; the weights always sum to one, and a copy's offset jumps back only where its
// weight is zero, so no reset is ever seen.
TEST(FlowPhasesTest, EachCopyJumpsBackOnlyWhereItIsInvisible) {
    const double drift = kFlowDriftPerPeriod;
    const FlowPhases mid = FlowPhasesAt(0.5);
    EXPECT_FLOAT_EQ(mid.offsetA, 0.0f);
    EXPECT_FLOAT_EQ(mid.weightA, 1.0f);
    EXPECT_NEAR(std::fabs(mid.offsetB), drift / 2, 1e-9);
    const FlowPhases quarter = FlowPhasesAt(2.25);  // only the fraction counts
    EXPECT_NEAR(quarter.weightA, 0.5, 1e-6);
    EXPECT_NEAR(quarter.offsetA, -drift / 4, 1e-9);
    EXPECT_NEAR(quarter.offsetB, drift / 4, 1e-9);

    constexpr int kSteps = 1000;
    FlowPhases before = FlowPhasesAt(0.0);
    int jumpsA = 0, jumpsB = 0;
    for (int k = 1; k <= 2 * kSteps; ++k) {
        const FlowPhases now = FlowPhasesAt(static_cast<double>(k) / kSteps);
        const double smooth = 1.5 * drift / kSteps;
        if (std::fabs(now.offsetA - before.offsetA) > smooth) {
            ++jumpsA;
            EXPECT_LE(std::max(now.weightA, before.weightA), 2.0f / kSteps) << "step " << k;
        }
        if (std::fabs(now.offsetB - before.offsetB) > smooth) {
            ++jumpsB;
            EXPECT_GE(std::min(now.weightA, before.weightA), 1.0f - 2.0f / kSteps) << "step " << k;
        }
        EXPECT_LE(std::fabs(now.weightA - before.weightA), 2.0f / kSteps + 1e-6f) << "step " << k;
        before = now;
    }
    EXPECT_EQ(jumpsA, 2);  // one per period
    EXPECT_EQ(jumpsB, 2);
}

// Eight hours of frames, the sun angle falling by one step a frame and wrapped by five turns as
// the frame routine keeps it: the clock ends at the phase the elapsed time gives directly, and
// one more frame still moves it by one frame's worth.
TEST(FlowClockTest, EightHoursOfFramesLoseNothing) {
    constexpr double kFiveTurns = 5.0 * kTurn;
    const long frames = 30L * 3600L * 8L;
    FlowClock clock;
    double angle = 1.0;
    double phase = clock.Advance(angle);
    const double start = -1.0 * kSecondsPerSunRadian / kFlowPeriodSeconds;
    for (long frame = 1; frame <= frames; ++frame) {
        angle = std::fmod(angle - kStep, kFiveTurns);
        if (angle < 0.0)
            angle += kFiveTurns;
        phase = clock.Advance(angle);
    }
    const FlowPhases phases = FlowPhasesAt(phase);
    const double elapsed = static_cast<double>(frames) * kStep * kSecondsPerSunRadian;
    const FlowPhases expected = FlowPhasesAt(start + elapsed / kFlowPeriodSeconds);
    EXPECT_NEAR(phases.offsetA, expected.offsetA, 1e-9);
    EXPECT_NEAR(phases.offsetB, expected.offsetB, 1e-9);
    EXPECT_NEAR(phases.weightA, expected.weightA, 1e-6);
    const FlowPhases next = FlowPhasesAt(clock.Advance(angle - kStep));
    const double oneFrame = kStep * kSecondsPerSunRadian / kFlowPeriodSeconds * 2.0;
    EXPECT_NEAR(std::fabs(next.weightA - phases.weightA), oneFrame, 1e-6);
}

// A pinned clock shows the chosen time whatever the sun does.
TEST(FlowClockTest, APinnedClockIgnoresTheSun) {
    FlowClock clock;
    clock.Pin(4.5 * kFlowPeriodSeconds);
    EXPECT_DOUBLE_EQ(clock.Advance(1.0), 0.5);
    EXPECT_DOUBLE_EQ(clock.Advance(-3.0), 0.5);
}
