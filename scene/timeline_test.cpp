/*
 * Drives a SceneTimeline through its distance walk and its aim walk and checks the eased steps,
 * the moment a segment ends and the random draws behind each new target. The walks draw from one
 * shared generator, so the tests seed it just before the step under test. Comparing RandomState
 * afterwards then shows whether exactly the expected number of draws was used. Some tests start
 * from a fully initialised timeline, while others set a few fields by hand so that a single step
 * ends a segment. Expected targets come from replaying the same draws in the same order, after
 * which the generator is set back to the same seed.
 */
#include "scene/timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iomanip>

#include "core/random.h"

namespace {

// The seed must be set before InitTimeline, which draws the starting values from the generator.
// The same seed therefore gives the same timeline, and the generator is left wherever those draws
// ended.
SceneTimeline Started(uint32_t seed) {
    RandomSetState(seed);
    SceneTimeline timeline;
    InitTimelineClock(timeline);
    InitTimeline(timeline);
    return timeline;
}

// Lengths (r / 32767 * 3000 + 1500) * m / 2 for the band factor m.
void ExpectLengthForFactor(float length, double m) {
    // Both ends are inclusive: r = 0 gives 1500 * m / 2 and r = 32767 gives 4500 * m / 2. For m =
    // 1.5 that is 1125..3375.
    EXPECT_GE(length, 1500 * m / 2);
    EXPECT_LE(length, 4500 * m / 2);
}

// The clocks begin at non-zero values so that the reset is visible, and a generator state still at
// 1 shows that no draw was used.
TEST(TimelineStart, ClockIsZeroedWithoutDrawing) {
    SceneTimeline timeline;
    timeline.distanceElapsed = 12.0f;
    timeline.aimElapsed = 34.0f;
    RandomSetState(1);
    InitTimelineClock(timeline);
    EXPECT_EQ(timeline.distanceElapsed, 0.0f);
    EXPECT_EQ(timeline.aimElapsed, 0.0f);
    EXPECT_EQ(RandomState(), 1u);
}

TEST(TimelineStart, StartingValuesKeepToTheirBands) {
    int closeStarts = 0;
    int middleStarts = 0;
    float widestAimX = 0.0f;
    float widestAimY = 0.0f;
    float lowestTarget = 10.0f;
    float highestTarget = 0.0f;
    float widestOffsetX = 0.0f;
    float widestOffsetY = 0.0f;
    for (uint32_t seed = 1; seed <= 2000; ++seed) {
        // The multiplier is odd, so the wrapping 32-bit product gives a different seed on each
        // pass while scattering the seeds over the whole range.
        const SceneTimeline t = Started(seed * 2654435761u);
        widestOffsetX = std::fmax(widestOffsetX, std::fabs(t.aimOffsetX));
        widestOffsetY = std::fmax(widestOffsetY, std::fabs(t.aimOffsetY));
        lowestTarget = std::fmin(lowestTarget, t.distanceTarget);
        highestTarget = std::fmax(highestTarget, t.distanceTarget);
        const float change = t.distanceTarget - t.cameraDistance;
        ASSERT_GE(t.cameraDistance, 2.0f);
        ASSERT_LE(t.cameraDistance, 2.5f);
        // The limit 2.25 counts as close here but not for the aim check below, which uses a strict
        // comparison. A start at exactly 2.25 has the close distance band and the full aim range.
        if (t.cameraDistance <= 2.25f) {
            ++closeStarts;
            // Start changes have tighter upper limits than the ones the walk uses later: below 1.5
            // here, where the walk's close band allows up to 2.5.
            EXPECT_GE(std::fabs(change), 0.5f);
            EXPECT_LT(std::fabs(change), 1.5f);
            ExpectLengthForFactor(t.distanceRemaining, 2.0);
        } else {
            ++middleStarts;
            EXPECT_GE(std::fabs(change), 1.5f);
            EXPECT_LT(std::fabs(change), 3.0f);
            ExpectLengthForFactor(t.distanceRemaining, 1.5);
        }
        // The rate is the whole change spread over the segment length, so a change of 1 over 2000
        // units gives 0.0005 per unit. It is signed, negative when the target is nearer than the
        // camera.
        EXPECT_FLOAT_EQ(t.distanceRate, change / t.distanceRemaining);

        EXPECT_LE(std::fabs(t.aimOffsetX), 1.3f);
        EXPECT_LE(std::fabs(t.aimOffsetY), 1.1f);
        EXPECT_LT(std::fabs(t.aimTargetX - t.aimOffsetX), 1.75f);
        EXPECT_LT(std::fabs(t.aimTargetY - t.aimOffsetY), 1.5f);
        ExpectLengthForFactor(t.aimRemaining, 3.0);
        EXPECT_FLOAT_EQ(t.aimRateX, (t.aimTargetX - t.aimOffsetX) / t.aimRemaining);
        EXPECT_FLOAT_EQ(t.aimRateY, (t.aimTargetY - t.aimOffsetY) / t.aimRemaining);
        if (t.cameraDistance < 2.25f) {
            // Close in, aim targets come from the range narrowed by 0.6.
            EXPECT_LE(std::fabs(t.aimTargetX), 1.3f * 0.6f);
            EXPECT_LE(std::fabs(t.aimTargetY), 0.6f);
        } else {
            widestAimX = std::fmax(widestAimX, std::fabs(t.aimTargetX));
            widestAimY = std::fmax(widestAimY, std::fabs(t.aimTargetY));
        }
    }
    // Without these counts the checks of a branch could pass simply because no seed ever reached
    // it.
    EXPECT_GT(closeStarts, 0);
    EXPECT_GT(middleStarts, 0);
    // Start targets are drawn from the whole range 1.4..5.0.
    EXPECT_GE(lowestTarget, 1.4f);
    // The limits above and below prove that no target leaves the range; these tighter ones prove
    // that the draws really reach its ends, so a range that is too narrow fails as well.
    EXPECT_LT(lowestTarget, 1.45f);
    EXPECT_LE(highestTarget, 5.0f);
    EXPECT_GT(highestTarget, 4.95f);
    // Start offsets span +-1.3 across and +-1.1 up.
    EXPECT_GT(widestOffsetX, 1.28f);
    EXPECT_GT(widestOffsetY, 1.08f);
    // Further out the full range is used.
    EXPECT_GT(widestAimX, 1.3f * 0.6f);
    EXPECT_GT(widestAimY, 0.6f);
}

TEST(TimelineDistance, EasesInAndOutBetweenHolds) {
    struct Case {
        float elapsed;
        float remaining;
        double swell;
    };
    // The ramp uses 3.14, not a finer pi, and the results are compared exactly, so the expected
    // values have to use the same constant. At 90 units this is sin(0.785), about 0.707.
    const double ease90 = std::sin(90 * 3.14 / 360);
    const double ease179 = std::sin(179 * 3.14 / 360);
    // The swell is 0 for the first 300 units, rises over the next 180 and is 1 from 480 on; the
    // remaining length mirrors this at the other end. It is taken from the values before the step:
    // elapsed 479 gives the 179-unit ease although the clock reads 480 afterwards.
    const Case cases[] = {
        {0, 2000, 0},         {299, 2000, 0}, {300, 2000, 0},    {390, 2000, ease90},
        {479, 2000, ease179}, {480, 2000, 1}, {1000, 480, 1},    {1000, 479, ease179},
        {1000, 390, ease90},  {1000, 300, 0}, {1000, 299.5f, 0}, {1000, 1, 0},
    };
    for (const Case& c : cases) {
        SceneTimeline t;
        t.cameraDistance = 3.0f;
        t.distanceRate = 0.01f;
        t.distanceElapsed = c.elapsed;
        t.distanceRemaining = c.remaining;
        t.AdvanceDistance(1.0);
        // The sum is made in double from the float rate and rounded once at the end. Writing 0.01
        // as a double, or adding in float, could differ in the last bit and break the exact
        // comparison.
        const float expected = static_cast<float>(3.0 + c.swell * static_cast<double>(0.01f));
        EXPECT_EQ(t.cameraDistance, expected)
            << "elapsed " << c.elapsed << " remaining " << c.remaining;
        EXPECT_EQ(t.distanceElapsed, c.elapsed + 1);
        EXPECT_EQ(t.distanceRemaining, c.remaining - 1);
    }
}

// The parameter is the number of units each frame advances the clock.
class TimelineWalk : public ::testing::TestWithParam<double> {};

TEST_P(TimelineWalk, DistanceHoldsAtSegmentEndsAndKeepsNewTargetsInBand) {
    const double f = GetParam();
    SceneTimeline t = Started(31337);
    int segments = 0;
    int heldAtStart = 0;
    int heldAtEnd = 0;
    for (int frame = 0; frame < 60000; ++frame) {
        // The easing depends on the clock as it was before the frame, so the checks below classify
        // the frame by this copy and not by the advanced timeline.
        const SceneTimeline before = t;
        t.AdvanceDistance(f);
        if (before.distanceElapsed < 300) {
            ++heldAtStart;
            ASSERT_EQ(t.cameraDistance, before.cameraDistance) << "frame " << frame;
        } else if (before.distanceElapsed >= 480 && before.distanceRemaining < 300) {
            ++heldAtEnd;
            ASSERT_EQ(t.cameraDistance, before.cameraDistance) << "frame " << frame;
        } else if (before.distanceElapsed >= 480 && before.distanceRemaining >= 480) {
            // Only the full-speed stretch must move the camera. Frames on the ramps go unchecked,
            // because a step near the start of a ramp can be too small to change a float.
            ASSERT_NE(t.cameraDistance, before.cameraDistance) << "frame " << frame;
        }

        // The step is positive, so the elapsed count can only be 0 after a frame that has just
        // started a new segment.
        if (t.distanceElapsed != 0.0f) {
            continue;
        }
        // A new segment: the target obeys the walk's band for the distance it starts from.
        ++segments;
        ASSERT_LT(before.distanceRemaining - f, 0.0);
        // The frame that ends a segment lies in its closing hold, so this is also the distance
        // from which the new target was chosen.
        const float d = t.cameraDistance;
        const float change = std::fabs(t.distanceTarget - d);
        ASSERT_GE(t.distanceTarget, 1.4f);
        ASSERT_LE(t.distanceTarget, 5.0f);
        // The farther out the camera is, the larger the change must be and the shorter the
        // segment: 750..2250 units above 4, 1125..3375 above 2.5 and 1500..4500 closer in.
        if (d > 4.0f) {
            EXPECT_TRUE(change >= 2.5f && change < 5.0f) << d << " -> " << t.distanceTarget;
            ExpectLengthForFactor(t.distanceRemaining, 1.0);
        } else if (d > 2.5f) {
            EXPECT_TRUE(change >= 1.5f && change < 3.5f) << d << " -> " << t.distanceTarget;
            ExpectLengthForFactor(t.distanceRemaining, 1.5);
        } else {
            EXPECT_TRUE(change >= 0.5f && change < 2.5f) << d << " -> " << t.distanceTarget;
            ExpectLengthForFactor(t.distanceRemaining, 2.0);
        }
    }
    // At 0.7 units a frame the loop covers 42000 units, which is only 9 whole segments of the
    // longest length, 4500, so reaching 10 relies on the fixed seed giving some shorter ones.
    EXPECT_GE(segments, 10);
    EXPECT_GT(heldAtStart, 0);
    EXPECT_GT(heldAtEnd, 0);
}

INSTANTIATE_TEST_SUITE_P(Factors, TimelineWalk, ::testing::Values(1.0, 0.7));

TEST(TimelineDistance, OnlyRunningBelowZeroStartsASegment) {
    SceneTimeline t = Started(5);
    t.distanceElapsed = 2000.0f;
    t.distanceRemaining = 1.0f;
    // This has to follow Started, which sets the generator itself. The known state then shows
    // whether a step drew anything.
    RandomSetState(555);

    t.AdvanceDistance(1.0);
    // Going from 1 to exactly 0 keeps the old segment alive for one more frame; the next step
    // reaches -1 and starts the new one.
    EXPECT_EQ(t.distanceRemaining, 0.0f);
    EXPECT_EQ(t.distanceElapsed, 2001.0f);
    EXPECT_EQ(RandomState(), 555u);

    t.AdvanceDistance(1.0);
    EXPECT_EQ(t.distanceElapsed, 0.0f);
    // The shortest length of all bands, 1500 * 1 / 2, since the band of the new segment is not
    // fixed here.
    EXPECT_GE(t.distanceRemaining, 750.0f);
    EXPECT_NE(RandomState(), 555u);
}

// One try of the distance walk replayed by hand: a pick draw, 5..35 skipped draws, then the
// target draw, placed in the range the pick selects.
float ReplayWalkTry() {
    const int pick = RandomDraw();
    // The count is truncated: pick 0 skips 5 draws, pick 16384 skips 20 and only pick 32767 skips
    // 35. One draw too many or too few would shift all later values.
    const int skipped = static_cast<int>(pick * 30 / 32767.0 + 5);
    for (int i = 0; i < skipped; ++i) {
        RandomDraw();
    }
    const int r = RandomDraw();
    const float u = static_cast<float>(pick / 32767.0);
    // The pick chooses among 1.4..1.75, 1.75..2.25, 2.25..3.25 and 3.25..5.0. The first two limits
    // are inclusive and the third is not, and u is rounded to float so that it compares with the
    // float limits exactly. Pick 16384 gives u of about 0.50, hence a target of 1.75 + 0.5 * r /
    // 32767.
    if (u <= 0.25f) {
        return static_cast<float>(static_cast<double>(1.4f) +
                                  static_cast<double>(0.35f) * r / 32767);
    }
    if (u <= 0.58f) {
        return static_cast<float>(1.75 + 0.5 * r / 32767);
    }
    if (u < 0.79f) {
        return static_cast<float>(2.25 + r / 32767.0);
    }
    return static_cast<float>(3.25 + 1.75 * r / 32767);
}

// A timeline whose distance segment runs out on the next frame of one unit.
SceneTimeline EndingDistanceSegment(float cameraDistance) {
    // With 0.5 left, a step of 1 goes to -0.5 and starts a segment, and the closing hold keeps the
    // camera at the given distance while it does.
    SceneTimeline t;
    t.cameraDistance = cameraDistance;
    t.distanceElapsed = 2000.0f;
    t.distanceRemaining = 0.5f;
    return t;
}

TEST(TimelineDistance, TakesThe201stTryWhenNoTargetFits) {
    // From 10 radii every target (at most 5.0) is at least 5 away, which the far band refuses.
    SceneTimeline t = EndingDistanceSegment(10.0f);
    const uint32_t seed = 0xC0FFEEu;

    RandomSetState(seed);
    float lastTarget = 0.0f;
    // Each refused try uses its own pick, skipped draws and target draw, so all 201 have to be
    // replayed in full to find the last target and the draw that follows it.
    for (int attempt = 0; attempt < 201; ++attempt) {
        lastTarget = ReplayWalkTry();
    }
    const int lengthDraw = RandomDraw();
    const uint32_t afterSegment = RandomState();

    RandomSetState(seed);
    t.AdvanceDistance(1.0);
    EXPECT_EQ(RandomState(), afterSegment);
    EXPECT_EQ(t.distanceTarget, lastTarget);
    // The camera is beyond 4, so the band factor is 1 and the length is halved, whatever target
    // was finally taken.
    EXPECT_FLOAT_EQ(t.distanceRemaining,
                    static_cast<float>((lengthDraw / 32767.0 * 3000 + 1500) * 0.5));
    EXPECT_FLOAT_EQ(t.distanceRate, (t.distanceTarget - 10.0f) / t.distanceRemaining);
}

TEST(TimelineDistance, BandLimitsAtTheirExactValues) {
    // Find a seed whose first target T lets every case below put the change at exactly its limit.
    const float changes[] = {0.5f, -0.5f, 2.5f, -2.5f, -1.5f};
    uint32_t seed = 1;
    float target = 0.0f;
    for (;; ++seed) {
        ASSERT_LT(seed, 10000u) << "no suitable seed";
        RandomSetState(seed);
        target = ReplayWalkTry();
        // This window for T puts each case in its intended band. For T = 1.9 the camera distances
        // are 1.4, 2.4, -0.6, 4.4 and 3.4: close for the first three, then far, then middle.
        bool exact = target > 1.75f && target < 2.0f;
        for (float change : changes) {
            // Float subtraction may round, and a change that is off by one bit would test a value
            // beside the limit instead of the limit itself.
            exact = exact && target - (target - change) == change;
        }
        if (exact) {
            break;
        }
    }
    RandomSetState(seed);
    ReplayWalkTry();
    // An accepted first try is followed by just the length draw. A refused one goes on to further
    // tries and leaves the generator in another state.
    RandomDraw();
    const uint32_t acceptedAtOnce = RandomState();

    struct Case {
        float change;  // target minus camera distance
        bool accepted;
    };
    const Case cases[] = {
        {0.5f, true},   // close band (distance up to 2.5): 0.5 is not strictly inside +-0.5
        {-0.5f, true},  // nor is -0.5
        {2.5f, false},  // 2.5 itself is already too far
        {-2.5f, true},  // far band (distance above 4): -2.5 is not inside +-2.5
        {-1.5f, true},  // middle band (distance 2.5..4): -1.5 is not inside +-1.5
    };
    for (const Case& c : cases) {
        SceneTimeline t = EndingDistanceSegment(target - c.change);
        RandomSetState(seed);
        t.AdvanceDistance(1.0);
        EXPECT_EQ(RandomState() == acceptedAtOnce, c.accepted) << "change " << c.change;
        if (c.accepted) {
            EXPECT_EQ(t.distanceTarget, target) << "change " << c.change;
        }
    }
}

TEST(TimelineDistance, NewTargetsSpanTheirBand) {
    struct Case {
        float distance;
        float minChange;  // smallest |change| the band allows
        float maxChange;  // largest |change| the band and the target range allow
        float lowestTarget;
        float highestTarget;
    };
    // The largest change is set by whichever limit comes first. From 1.5 it is the band's 2.5,
    // from 3.0 it is 5.0 - 3.0 = 2.0, and from 4.5 it is 4.5 - 1.4 = 3.1.
    const Case cases[] = {
        {1.5f, 0.5f, 2.5f, 2.0f, 4.0f},  // close: 0.5 <= |d| < 2.5, targets 2.0..4.0
        {3.0f, 1.5f, 2.0f, 1.4f, 5.0f},  // middle: |d| >= 1.5, targets 1.4..1.5 and 4.5..5.0
        {4.5f, 2.5f, 3.1f, 1.4f, 2.0f},  // far: |d| >= 2.5, targets 1.4..2.0
    };
    for (const Case& c : cases) {
        float smallest = 10.0f;
        float largest = 0.0f;
        float lowest = 10.0f;
        float highest = 0.0f;
        for (uint32_t seed = 1; seed <= 400; ++seed) {
            SceneTimeline t = EndingDistanceSegment(c.distance);
            RandomSetState(seed * 7919u);
            t.AdvanceDistance(1.0);
            const float change = std::fabs(t.distanceTarget - c.distance);
            smallest = std::fmin(smallest, change);
            largest = std::fmax(largest, change);
            lowest = std::fmin(lowest, t.distanceTarget);
            highest = std::fmax(highest, t.distanceTarget);
        }
        // The extremes over 400 seeds must come this close to each limit, which catches a band
        // that is too narrow as well as one that is too wide.
        const float slack = 0.05f;
        EXPECT_GE(smallest, c.minChange) << "distance " << c.distance;
        EXPECT_LT(smallest, c.minChange + slack) << "distance " << c.distance;
        EXPECT_LE(largest, c.maxChange) << "distance " << c.distance;
        EXPECT_GT(largest, c.maxChange - slack) << "distance " << c.distance;
        EXPECT_GE(lowest, c.lowestTarget) << "distance " << c.distance;
        EXPECT_LT(lowest, c.lowestTarget + slack) << "distance " << c.distance;
        EXPECT_LE(highest, c.highestTarget) << "distance " << c.distance;
        EXPECT_GT(highest, c.highestTarget - slack) << "distance " << c.distance;
    }
}

TEST(TimelineAim, EasesInAndOutWithoutHolding) {
    struct Case {
        float elapsed;
        float remaining;
        double swell;
    };
    // The aim ramps last 90 units, half as long as those of the distance, and start at once: 45
    // units in, the swell is already sin(0.785), and with 0.5 left it is still above 0.
    const Case cases[] = {
        {0, 1000, 0},
        {45, 1000, std::sin(45 * 3.14 / 180)},
        {90, 1000, 1},
        {500, 90, 1},
        {500, 89, std::sin(89 * 3.14 / 180)},
        {500, 0.5f, std::sin(0.5 * 3.14 / 180)},
    };
    for (const Case& c : cases) {
        SceneTimeline t;
        t.aimRateX = 0.001f;
        t.aimRateY = -0.002f;
        t.aimElapsed = c.elapsed;
        t.aimRemaining = c.remaining;
        // The offsets start at 0, so after one unit they equal the eased step itself. The last
        // case also runs out on this step, yet the step is still applied.
        t.AdvanceAim(1.0);
        EXPECT_EQ(t.aimOffsetX, static_cast<float>(c.swell * static_cast<double>(0.001f)))
            << "elapsed " << c.elapsed << " remaining " << c.remaining;
        EXPECT_EQ(t.aimOffsetY, static_cast<float>(c.swell * static_cast<double>(-0.002f)));
    }
}

TEST(TimelineAim, OnlyRunningBelowZeroStartsASegment) {
    SceneTimeline t = Started(6);
    t.aimElapsed = 3000.0f;
    t.aimRemaining = 1.0f;
    RandomSetState(555);

    t.AdvanceAim(1.0);
    EXPECT_EQ(t.aimRemaining, 0.0f);
    EXPECT_EQ(RandomState(), 555u);

    t.AdvanceAim(1.0);
    EXPECT_EQ(t.aimElapsed, 0.0f);
    // Aim segments use the factor 3, so the shortest is 1500 * 3 / 2 = 2250.
    EXPECT_GE(t.aimRemaining, 2250.0f);
}

TEST(TimelineAim, FirstFittingTargetIsTakenElseThe201st) {
    struct Case {
        float offset;  // both axes
        int drawsPerAxis;
    };
    // Every target lies within 1.3 of the centre: from 0 the first draw fits, from 10 none does.
    const Case cases[] = {{0.0f, 1}, {10.0f, 201}};
    for (const Case& c : cases) {
        SceneTimeline t;
        // Beyond 2.25, so targets come from the full aim range that the formulas below expect.
        t.cameraDistance = 3.0f;
        t.aimOffsetX = c.offset;
        t.aimOffsetY = c.offset;
        t.aimElapsed = 500.0f;
        t.aimRemaining = 0.5f;
        const uint32_t seed = 4242;

        RandomSetState(seed);
        int lastX = 0;
        for (int i = 0; i < c.drawsPerAxis; ++i) {
            lastX = RandomDraw();
        }
        // The length is drawn between the two axes, which makes 3 draws in all from offset 0 and
        // 201 + 1 + 201 = 403 from offset 10.
        RandomDraw();  // segment length
        int lastY = 0;
        for (int i = 0; i < c.drawsPerAxis; ++i) {
            lastY = RandomDraw();
        }
        const uint32_t afterSegment = RandomState();

        RandomSetState(seed);
        t.AdvanceAim(1.0);
        EXPECT_EQ(RandomState(), afterSegment) << "offset " << c.offset;
        EXPECT_FLOAT_EQ(t.aimTargetX, static_cast<float>(lastX / 32767.0 * 2.6f - 1.3f));
        EXPECT_FLOAT_EQ(t.aimTargetY, static_cast<float>(lastY / 32767.0 * 2 - 1));
        EXPECT_EQ(t.aimElapsed, 0.0f);
    }
}

TEST(TimelineAim, NarrowerTargetsOnlyBelow2_25) {
    struct Case {
        float distance;
        bool narrow;
    };
    // The second distance is the largest float below 2.25, which pins the limit to a strict
    // comparison.
    const Case cases[] = {
        {1.4f, true}, {std::nextafter(2.25f, 0.0f), true}, {2.25f, false}, {4.0f, false}};
    for (const Case& c : cases) {
        float widestX = 0.0f;
        float widestY = 0.0f;
        for (uint32_t seed = 1; seed <= 400; ++seed) {
            SceneTimeline t;
            t.cameraDistance = c.distance;
            t.aimElapsed = 500.0f;
            t.aimRemaining = 0.5f;
            RandomSetState(seed * 40503u);
            t.AdvanceAim(1.0);
            widestX = std::fmax(widestX, std::fabs(t.aimTargetX));
            widestY = std::fmax(widestY, std::fabs(t.aimTargetY));
        }
        if (c.narrow) {
            // Nine digits are needed to tell 2.25 from the float just below it; the default six
            // would print both the same.
            EXPECT_LE(widestX, 1.3f * 0.6f) << "distance " << std::setprecision(9) << c.distance;
            EXPECT_LE(widestY, 0.6f) << "distance " << std::setprecision(9) << c.distance;
            EXPECT_GT(widestX, 0.7f) << "distance " << std::setprecision(9) << c.distance;
        } else {
            // The margin of 0.1 puts this at 0.88, out of reach for the narrowed range, which ends
            // at 0.78.
            EXPECT_GT(widestX, 1.3f * 0.6f + 0.1f)
                << "distance " << std::setprecision(9) << c.distance;
            EXPECT_GT(widestY, 0.6f + 0.1f) << "distance " << std::setprecision(9) << c.distance;
        }
    }
}

TEST(TimelineAim, ReachIsStrict) {
    // A target exactly 1.75 from the offset is refused; a hair closer is taken.
    const int draw = 30000;
    RandomSetNextDraw(draw);
    const float target = static_cast<float>(draw / 32767.0 * 2.6f - 1.3f);
    const float atLimit = target - 1.75f;
    // The draw gives a target of about 1.0804 and an offset of about -0.6696. This makes sure that
    // their float difference is exactly 1.75 and has not been rounded.
    ASSERT_EQ(target - atLimit, 1.75f);

    const float inside = atLimit + 1e-4f;
    ASSERT_LT(target - inside, 1.75f);

    for (float offset : {atLimit, inside}) {
        SceneTimeline t;
        t.cameraDistance = 3.0f;
        t.aimOffsetX = offset;
        t.aimElapsed = 500.0f;
        t.aimRemaining = 0.5f;
        RandomSetNextDraw(draw);
        t.AdvanceAim(1.0);
        // The horizontal target is the first thing drawn, so the prepared draw decides it. When it
        // is refused, a later draw takes its place and the target differs.
        EXPECT_EQ(t.aimTargetX == target, offset != atLimit) << "offset " << offset;
    }
}

TEST(Timeline, AdvanceRunsDistanceThenAim) {
    // Both segments run out on the same frame; they share the generator, so the order decides
    // which walk gets which draws.
    SceneTimeline both = Started(77);
    both.distanceRemaining = 0.5f;
    both.aimRemaining = 0.5f;
    // Copied after the remaining lengths are shortened, so both timelines start out identical and
    // only the way they are advanced differs.
    SceneTimeline split = both;

    RandomSetState(2468);
    both.Advance(1.0);
    RandomSetState(2468);
    split.AdvanceDistance(1.0);
    split.AdvanceAim(1.0);

    EXPECT_EQ(both.distanceTarget, split.distanceTarget);
    EXPECT_EQ(both.distanceRemaining, split.distanceRemaining);
    EXPECT_EQ(both.aimTargetX, split.aimTargetX);
    EXPECT_EQ(both.aimTargetY, split.aimTargetY);
    EXPECT_EQ(both.aimRemaining, split.aimRemaining);
}

}  // namespace
