/*
 * Runs AzimuthDegrees over tables of x, z and expected degrees, comparing exactly on the axes and
 * for clamped x, and within a tolerance round the rest of the circle.
 */
#include "scene/azimuth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Case {
    float x;
    float z;
    float degrees;
};

TEST(AzimuthDegrees, AxesGiveTheFloatValuesOf3_14159) {
    // With pi these would be 0, 90, 180 and 270 exactly.
    const Case cases[] = {
        {1.0f, 0.0f, 0.0f},        {0.0f, 1.0f, 90.00008f},    {-1.0f, 0.0f, 180.00015f},
        {0.0f, -1.0f, 270.00006f}, {-1.0f, -0.0f, 180.00015f},  // -0 counts as z >= 0
    };
    for (const Case& c : cases) {
        // Exact equality matters: a tolerance of 1e-3 would also accept 90 in place of 90.00008.
        EXPECT_EQ(AzimuthDegrees(c.x, c.z), c.degrees) << c.x << ", " << c.z;
    }
}

TEST(AzimuthDegrees, CountsFromXTowardZAllTheWayRound) {
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {h, h, 45.0f},   {-h, h, 135.0f},        {-h, -h, 225.0f},
        {h, -h, 315.0f}, {1.0f, -1e-6f, 360.0f},  // just below the x axis wraps to the top of the
                                                  // range
    };
    for (const Case& c : cases) {
        // The last row comes out near 360.00015, so it passes only by the tolerance.
        EXPECT_NEAR(AzimuthDegrees(c.x, c.z), c.degrees, 1e-3f) << c.x << ", " << c.z;
    }
}

TEST(AzimuthDegrees, ClampsXBeforeTheArcCosine) {
    // Unclamped, acos(1.5) is NaN, which equals nothing. For x = -7 the lower branch takes acos(1)
    // = 0 and adds 180, hence exactly 180.
    const Case cases[] = {
        {1.5f, 0.3f, 0.0f},
        {-1.0000001f, 0.3f, 180.00015f},
        {-7.0f, -0.3f, 180.0f},
        {2.0f, -0.3f, AzimuthDegrees(1.0f, -0.3f)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AzimuthDegrees(c.x, c.z), c.degrees) << c.x << ", " << c.z;
    }
}

}  // namespace
