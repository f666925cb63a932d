/*
 * Checks the sun and flare arithmetic against hand-worked numbers and, for the miss distance and
 * the element centres, against a second formula. The tests start with the fades and the miss
 * distance they depend on, go on to the view and the flare, and end with the quad corners and the
 * two glow tables. Results fixed by clamping, truncation or a zero factor are compared exactly,
 * while those that carry rounding get a tolerance. Each test builds its own inputs, except that
 * the element quad test fills the shared flareTable before reading it.
 */
#include "flare/sun_flare_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Kept in double so that an angle's cosine is rounded to float just once, at the call. The flare
// cases on either side of a limit are only tenths of a degree apart.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// ---- Fades
// ----------------------------------------------------------------------------------------

struct FadeCase {
    const char* name;
    // A plain function pointer lets one loop run all three ramps.
    float (*fade)(float);
    float m;
    float expected;
    // Zero demands the exact value. That is possible for clamped results, and at the lower bound
    // of a ramp whose offset equals that bound, where the subtraction gives exactly 0.
    float tolerance;
};

// The closest smaller float for a positive x, so the input just misses the bound and must take the
// clamped branch. A coarser step would not notice a bound that had moved slightly.
float Below(float x) {
    return std::nextafter(x, 0.0f);
}
// Steps upwards only while x is below 2, which holds for the bounds used here.
float Above(float x) {
    return std::nextafter(x, 2.0f);
}

TEST(SunFadesTest, RampAroundTheirBounds) {
    // Each ramp is probed just outside, on and midway between its bounds. The midpoints come from
    // the same formula: (0.86 - 0.77) / 0.18, (0.889 - 0.818) / 0.142 and (1.016 - 1.001) / 0.03
    // are all 0.5. Visibility gets the wider tolerance because its short span of 0.03 magnifies
    // the rounding of m the most.
    const FadeCase cases[] = {
        // The halo's offset is 0.7699999, so it is already a hair above 0 at its lower bound.
        {"halo below", HaloFactor, Below(0.77f), 0.0f, 0.0f},
        {"halo at low", HaloFactor, 0.77f, 0.0f, 1e-5f},
        {"halo middle", HaloFactor, 0.86f, 0.5f, 1e-5f},
        {"halo at high", HaloFactor, 0.95f, 1.0f, 1e-5f},
        {"halo above", HaloFactor, Above(0.95f), 1.0f, 0.0f},
        {"flare below", FlareFactor, Below(0.818f), 0.0f, 0.0f},
        {"flare at low", FlareFactor, 0.818f, 0.0f, 0.0f},
        {"flare middle", FlareFactor, 0.889f, 0.5f, 1e-5f},
        {"flare at high", FlareFactor, 0.96f, 1.0f, 1e-5f},
        {"flare above", FlareFactor, Above(0.96f), 1.0f, 0.0f},
        {"visibility below", SunVisibility, Below(1.001f), 0.0f, 0.0f},
        {"visibility at low", SunVisibility, 1.001f, 0.0f, 0.0f},
        {"visibility middle", SunVisibility, 1.016f, 0.5f, 1e-4f},
        {"visibility at high", SunVisibility, 1.031f, 1.0f, 1e-4f},
        {"visibility above", SunVisibility, Above(1.031f), 1.0f, 0.0f},
        {"far from the planet", SunVisibility, 40.0f, 1.0f, 0.0f},
    };
    for (const FadeCase& c : cases) {
        EXPECT_NEAR(c.fade(c.m), c.expected, c.tolerance) << c.name;
    }
    // The table entry for this input would also accept exactly 0, so the sign of the small offset
    // needs its own check.
    EXPECT_GT(HaloFactor(0.77f), 0.0f) << "the halo's offset lies just under its bound";
}

// 0.3 is the knee, where 1.3 - t first comes down to 1. The input 0.65 lies on the falling part,
// where the result happens to equal the input, and 1 gives the lowest glow of a visible sun.
TEST(SunFadesTest, ResidualGlowHoldsThenFalls) {
    EXPECT_FLOAT_EQ(ResidualGlow(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(ResidualGlow(0.3f), 1.0f);
    EXPECT_FLOAT_EQ(ResidualGlow(0.65f), 0.65f);
    EXPECT_FLOAT_EQ(ResidualGlow(1.0f), 0.3f);
}

// ---- Miss distance -----------------------------------------------------------------------------

// Distance of the origin from the line through `eye` towards `target`, in double precision.
double LineDistance(const Vector3& eye, const Vector3& target) {
    const double dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
    // The cross product of eye and direction is as long as the direction times the wanted
    // distance, so dividing by the direction's length leaves the distance. Eye (0, 3, 0) and
    // target (50, 0, 0) give 150 / 50.09, about 2.995. No nearly equal squares are subtracted
    // here, unlike in SunMissDistance, which makes this an independent reference.
    const double cx = eye.y * dz - eye.z * dy;
    const double cy = eye.z * dx - eye.x * dz;
    const double cz = eye.x * dy - eye.y * dx;
    return std::sqrt(cx * cx + cy * cy + cz * cz) / std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST(SunMissDistanceTest, IsTheCentresDistanceFromTheLineOfSight) {
    struct Case {
        Vector3 eye;
        float sunAngle;
    } const cases[] = {
        {{0.0f, 3.0f, 0.0f}, 0.0f},    // well clear, from above
        {{-10.0f, 0.0f, 1.0f}, 0.0f},  // grazing the limb
        {{2.0f, -1.5f, -4.0f}, 2.1f},  // an arbitrary corner
        {{0.5f, 0.2f, -1.2f}, 1.3f},   // close to the surface
    };
    for (const Case& c : cases) {
        const Vector3 sun = SunPosition(c.sunAngle);
        // The tolerance leaves room for single precision. The second eye is the hardest: its
        // squared distance is 101 but its squared miss only about 0.69, so the rounding of large
        // squares lands in a small difference.
        EXPECT_NEAR(SunMissDistance(c.eye, sun), LineDistance(c.eye, sun), 2e-4)
            << "eye " << c.eye.x << ", " << c.eye.y << ", " << c.eye.z;
    }
}

TEST(SunMissDistanceTest, LineThroughTheCentreCountsAsHiddenBothWays) {
    // With the eye on the z axis, the angle pi/2 puts the sun near (0, 0, 50), beyond the planet,
    // and -pi/2 puts it near (0, 0, -50), behind the camera.
    const Vector3 eye{0.0f, 0.0f, -5.0f};
    // Sun straight behind the planet, then straight behind the camera (the camera facing the
    // planet): the whole line meets the centre either way.
    for (float angle : {3.14159265f / 2, -3.14159265f / 2}) {
        const float m = SunMissDistance(eye, SunPosition(angle));
        // The expected value is the floor set by the clamp, about 0.000316. It lies far under
        // every ramp's lower bound, so the fades below must be exactly 0.
        EXPECT_NEAR(m, std::sqrt(1e-7f), 1e-6f) << angle;
        EXPECT_EQ(HaloFactor(m), 0.0f);
        EXPECT_EQ(FlareFactor(m), 0.0f);
        EXPECT_EQ(SunVisibility(m), 0.0f);
    }
}

// ---- View, flare axis and elements -------------------------------------------------------------

TEST(SunViewTest, ElementsLieOnTheLineFromTheSunThroughTheViewCentre) {
    // Neither the view direction nor the direction to the sun has a zero component, so a swapped
    // or dropped coordinate would show in the results.
    const Vector3 eye{1.0f, 0.5f, -6.0f};
    const Vector3 lookAt{0.3f, 0.0f, 0.0f};
    const float sunAngle = 1.2f;
    const SunView view = ComputeSunView(sunAngle, eye, lookAt);
    const Vector3 sun = SunPosition(sunAngle);
    EXPECT_FLOAT_EQ(view.spinBase, 8.0f * sunAngle);
    EXPECT_NEAR(view.cosView,
                Vec3Dot(Vec3Normalize({lookAt.x - eye.x, lookAt.y - eye.y, lookAt.z - eye.z}),
                        Vec3Normalize({sun.x - eye.x, sun.y - eye.y, sun.z - eye.z})),
                1e-6f);

    // Position 1 sits one unit from the eye towards the sun, 0 one unit along the view.
    const Vector3 overSun = Vec3Normalize({sun.x - eye.x, sun.y - eye.y, sun.z - eye.z});
    const Vector3 ahead = Vec3Normalize({lookAt.x - eye.x, lookAt.y - eye.y, lookAt.z - eye.z});
    // One element serves every round with only its position changed, since the centre depends on
    // no other field.
    FlareElement element = {1, 0.05f, 0.0f, 1.0f, 1.0f, 1.0f};
    // The positions cover the sun, the view centre, a point between them and two beyond the
    // centre. For -0.8388 the weights are 1.8388 on `ahead` and -0.8388 on `overSun`, which puts
    // the element opposite the sun.
    for (float position : {1.0f, 0.5f, 0.0f, -0.8388f, -2.249f}) {
        element.position = position;
        const FlareElementQuad quad =
            ComputeFlareElementQuad(element, 10.0f, view.flareCentre, view.flareAxis);
        // eye + (1 - p) * ahead + p * overSun, the same line written another way.
        const float q = 1.0f - position;
        EXPECT_NEAR(quad.centre.x, eye.x + q * ahead.x + position * overSun.x, 1e-5f) << position;
        EXPECT_NEAR(quad.centre.y, eye.y + q * ahead.y + position * overSun.y, 1e-5f) << position;
        EXPECT_NEAR(quad.centre.z, eye.z + q * ahead.z + position * overSun.z, 1e-5f) << position;
    }
}

TEST(FlareIntensityTest, FollowsTheViewAngleUpToItsCap) {
    // The angles straddle both limits at full flare factor. At 45.2 degrees the intensity is about
    // 0.52 and at 45.6 about 0.47, either side of the threshold; at 17.1 the uncapped value is
    // about 37.2 and at 17.3 about 36.6, either side of the cap. At 120 degrees the cosine is
    // negative and the result must be 0.
    struct Case {
        double degrees;
        float flareFactor;
        bool drawn;   // above the 0.5 threshold
        bool capped;  // at 37
    } const cases[] = {
        {45.2, 1.0f, true, false},   {45.6, 1.0f, false, false}, {17.1, 1.0f, true, true},
        {17.3, 1.0f, true, false},   {0.0, 0.5f, true, false},   {0.0, 0.0f, false, false},
        {120.0, 1.0f, false, false},
    };
    for (const Case& c : cases) {
        const float intensity =
            FlareIntensity(c.flareFactor, static_cast<float>(std::cos(c.degrees * kDegree)));
        EXPECT_EQ(intensity > kFlareThreshold, c.drawn) << c.degrees << " deg: " << intensity;
        // Exact equality works because the capped branch returns the constant itself.
        EXPECT_EQ(intensity == kFlareIntensityCap, c.capped) << c.degrees << " deg: " << intensity;
        EXPECT_LE(intensity, kFlareIntensityCap);
        EXPECT_GE(intensity, 0.0f);
    }
    EXPECT_FLOAT_EQ(FlareIntensity(0.5f, 1.0f), 35.0f) << "70 * 0.5, under the cap";
}

TEST(FlareElementQuadTest, RadiusAndColourBytesOfTableRows) {
    // The rows read below have to be filled first; calling this here keeps the test independent of
    // the order in which tests run.
    BuildFlareTable();
    // Serves as both flare centre and axis, because only radius and colour are checked.
    const Vector3 origin{0.0f, 0.0f, 0.0f};
    // Row 0's blue comes to 34.99999 and truncates to 0x22; row 25's green is boosted to 0x2F.
    const FlareElementQuad row0 = ComputeFlareElementQuad(flareTable[0], 36.9f, origin, origin);
    // The intensity 36.9 loses its fraction, so alpha is 36, or 0x24, and not 37.
    EXPECT_EQ(row0.colour, 0x24949422u);
    EXPECT_FLOAT_EQ(row0.radius, 0.03f * 0.4f);
    const FlareElementQuad row25 = ComputeFlareElementQuad(flareTable[25], 37.0f, origin, origin);
    EXPECT_EQ(row25.colour, 0x250E2F2Au);
    // Between the threshold and 1 every element is drawn with alpha 0.
    EXPECT_EQ(ComputeFlareElementQuad(flareTable[48], 0.7f, origin, origin).colour >> 24, 0u);
}

// Worked from 0.6 - distance / 35: distance 5 gives 0.6 - 0.142857, distance 1.4 gives 0.6 - 0.04,
// and distance 28 gives 0.6 - 0.8 = -0.2. The zero at 21 is compared exactly, as it marks the
// change of sign.
TEST(GlowScaleTest, ShrinksWithDistanceAndMirrorsBeyond21) {
    EXPECT_EQ(GlowScaleForDistance(21.0f), 0.0f);
    EXPECT_NEAR(GlowScaleForDistance(5.0f), 0.457142857f, 1e-7f);
    EXPECT_NEAR(GlowScaleForDistance(1.4f), 0.56f, 1e-6f);
    EXPECT_LT(GlowScaleForDistance(28.0f), 0.0f);
}

// ---- Camera-facing quad ------------------------------------------------------------------------

TEST(BillboardTest, SquareOnItsCornerWithTheTextureUpright) {
    const Vector3 up{0.0f, 1.0f, 0.0f};
    const Vector3 back{0.0f, 0.0f, -1.0f};  // looking along +z
    // Forward is (0, 0, 1), and its cross product with up (0, 1, 0) is (-1, 0, 0). Swapping the
    // operands would flip the sign and so exchange the quad's left and right corners.
    const Vector3 left = BillboardLeft(back, up);
    EXPECT_EQ(left.x, -1.0f) << "points to the viewer's left (x runs right)";
    EXPECT_EQ(left.y, 0.0f);
    EXPECT_EQ(left.z, 0.0f);

    FlareVertex corners[kQuadCorners];
    // A known byte pattern makes fields that the writer leaves alone recognisable afterwards.
    std::memset(corners, 0xAB, sizeof corners);
    WriteBillboardQuad(corners, 2.0f, up, left, 0x80FFF3A6u);
    // Texture corner (u, v) -> where it sits: (0,0) left, (1,0) top, (1,1) right, (0,1) bottom.
    struct Expect {
        float u, v, x, y;
    } const expected[] = {{0, 0, -2, 0}, {1, 0, 0, 2}, {1, 1, 2, 0}, {0, 1, 0, -2}};
    // Corners are looked up by texture coordinate, so this part ties the picture to places without
    // depending on the order of the vertices. The strip order is checked further down.
    for (const Expect& e : expected) {
        int found = 0;
        for (const FlareVertex& c : corners) {
            if (c.u == e.u && c.v == e.v) {
                ++found;
                EXPECT_EQ(c.x, e.x) << e.u << "," << e.v;
                EXPECT_EQ(c.y, e.y) << e.u << "," << e.v;
                EXPECT_EQ(c.z, 0.0f);
            }
        }
        // Without this count a missing corner would pass unnoticed, because the position checks
        // run only on a match.
        EXPECT_EQ(found, 1) << e.u << "," << e.v;
    }
    for (const FlareVertex& c : corners) {
        EXPECT_EQ(c.colour, 0x80FFF3A6u);
        uint32_t untouched;
        // Copied as raw bits, since reading a float through an integer pointer would break the
        // language's aliasing rules.
        std::memcpy(&untouched, c.unused, sizeof untouched);
        EXPECT_EQ(untouched, 0xABABABABu) << "the last 8 bytes are never written";
    }
    // A strip 0-1-2, 1-2-3 covers the square when 1 and 2 are opposite corners.
    EXPECT_EQ(corners[1].x, -corners[2].x);
    EXPECT_EQ(corners[0].y, -corners[3].y);

    // A negative radius mirrors the quad through its centre.
    FlareVertex mirrored[kQuadCorners];
    // Positions are compared index by index. Each corner keeps its texture coordinates while its
    // position changes sign, so the picture appears turned by half a turn.
    WriteBillboardQuad(mirrored, -2.0f, up, left, 0u);
    for (int i = 0; i < kQuadCorners; ++i) {
        EXPECT_EQ(mirrored[i].x, -corners[i].x);
        EXPECT_EQ(mirrored[i].y, -corners[i].y);
    }
}

// ---- Glow groups -------------------------------------------------------------------------------

GlowFades Fades(float glowScale, float m, float spinBase = 0.4f) {
    const float t = SunVisibility(m);
    return GlowFades{glowScale, HaloFactor(m), t, ResidualGlow(t), spinBase};
}

TEST(GlowGroupsTest, ReusedRowsMatchTheRowBefore) {
    // The distances cover the stages of the sun's appearance: everything hidden, the halo partly
    // grown, visibility at about 0.3, and fully clear. A reused row must match its neighbour in
    // each of them, or it would be drawn with the wrong vertices.
    for (float m : {0.5f, 0.9f, 1.01f, 3.0f}) {
        const GlowFades fades = Fades(0.45f, m);
        struct Group {
            const GlowDraw* rows;
            int count;
        } const groups[] = {{kGroupA, kGroupACount}, {kGroupB, kGroupBCount}};
        for (const Group& group : groups) {
            // Starts at 1 because a reused row is compared with the one before it. Row 0 has none,
            // so it is checked separately after the loops.
            for (int i = 1; i < group.count; ++i) {
                const GlowDraw& row = group.rows[i];
                if (!row.reuse) {
                    continue;
                }
                const GlowDraw& before = group.rows[i - 1];
                // Spin is left out of the comparison on purpose: the vertices do not contain it,
                // and group A's second halo row turns the other way from the first.
                EXPECT_EQ(row.texture, before.texture) << i;
                EXPECT_EQ(ResolveGlowDraw(row, fades).radius, ResolveGlowDraw(before, fades).radius)
                    << i;
                EXPECT_EQ(ResolveGlowDraw(row, fades).colour, ResolveGlowDraw(before, fades).colour)
                    << i;
            }
        }
    }
    EXPECT_FALSE(kGroupA[0].reuse);
    EXPECT_FALSE(kGroupB[0].reuse);
    EXPECT_FALSE(kGroupA[kGroupASunDiscFirst].reuse) << "the disc pair writes its own vertices";
}

TEST(GlowGroupsTest, SunStraightBehindThePlanetLeavesOnlyTheStarburstsAndDisc) {
    // This is the smallest miss distance SunMissDistance returns. It makes halo and visibility 0
    // and the residual glow 1.
    const GlowFades fades = Fades(0.5f, std::sqrt(1e-7f));
    for (int i = 0; i < kGroupBCount; ++i) {
        const GlowQuad quad = ResolveGlowDraw(kGroupB[i], fades);
        // These textures have no size fade in group B, so they keep their size. Starburst6 is
        // scaled by the halo fade and falls in the other branch with the rays and the halo.
        if (kGroupB[i].texture == GlowTexture::Starburst9 ||
            kGroupB[i].texture == GlowTexture::Starburst14 ||
            kGroupB[i].texture == GlowTexture::SunDisc) {
            EXPECT_EQ(quad.radius, kGroupB[i].baseSize * 0.5f) << i;
        } else {
            EXPECT_EQ(quad.radius, 0.0f) << i;
        }
    }
    // Full residual glow: rays at alpha 72 and 64, the halo at 150.
    EXPECT_EQ(ResolveGlowDraw(kGroupB[0], fades).colour, 0x48CCB8AEu);
    EXPECT_EQ(ResolveGlowDraw(kGroupB[2], fades).colour, 0x404C2E27u);
    EXPECT_EQ(ResolveGlowDraw(kGroupB[4], fades).colour, 0x96FFFFFFu);
    EXPECT_EQ(ResolveGlowDraw(kGroupB[12], fades).colour, 0xFFFFF3A6u);
}

TEST(GlowGroupsTest, JustAboveZeroVisibilityRaysStayDarkWhileTheDiscGrows) {
    // t just under 1/150, then between 1/150 and 1/64, then past 1/64 and 1/72.
    struct Case {
        float t;
        // Alpha bytes expected for rows 0, 2 and 4, each truncated from 72 t, 64 t and 150 t. At t
        // = 0.01 the products are 0.72, 0.64 and 1.5, giving 0, 0 and 1; at 0.016 they are 1.152,
        // 1.024 and 2.4, giving 1, 1 and 2.
        uint32_t raysLong, raysShort, halo;
    } const cases[] = {{0.006f, 0, 0, 0}, {0.01f, 0, 0, 1}, {0.016f, 1, 1, 2}};
    for (const Case& c : cases) {
        // Visibility is set directly, not through a miss distance, to hit these small values
        // precisely. The halo fade is held at 1.
        const GlowFades fades{0.5f, 1.0f, c.t, ResidualGlow(c.t), 0.0f};
        EXPECT_EQ(ResolveGlowDraw(kGroupA[0], fades).colour >> 24, c.raysLong) << c.t;
        EXPECT_EQ(ResolveGlowDraw(kGroupA[2], fades).colour >> 24, c.raysShort) << c.t;
        EXPECT_EQ(ResolveGlowDraw(kGroupA[4], fades).colour >> 24, c.halo) << c.t;
        const GlowQuad disc = ResolveGlowDraw(kGroupA[kGroupASunDiscFirst], fades);
        // The disc's alpha has no fade and stays at 240, or 0xF0. Visibility drives its radius
        // instead: 18 * 0.5 * 0.006 is 0.054 in the first case.
        EXPECT_EQ(disc.colour, 0xF0FFF3A6u) << c.t;
        EXPECT_FLOAT_EQ(disc.radius, 18.0f * 0.5f * c.t) << c.t;
    }
}

// Every row of both groups as designed, resolved with fades that tell every factor apart:
// glow scale 0.5, halo 0.8, visibility t 0.6, residual glow g 0.85, spin base a = 2.
struct DesignedGlow {
    GlowTexture texture;
    float radius;  // base size x glow scale x the row's size fade
    // Written out by hand with alpha already truncated, so an error in the table or in the packing
    // shows. In group A, 72 * 0.6 = 43.2 gives 0x2B, 64 * 0.6 = 38.4 gives 0x26 and 150 * 0.6 = 90
    // gives 0x5A.
    uint32_t colour;
    float spin;
    bool reuse;  // drawn with the vertices of the row before
};

// clang-format off
const DesignedGlow kDesignedA[kGroupACount] = {
    {GlowTexture::ThinRays,  20 * 0.5f * 0.8f, 0x2BCCB8AE, 2 * -1.2f, false},  // A1, alpha 72 t
    {GlowTexture::ThinRays,  15 * 0.5f * 0.8f, 0x2BCCB8AE, 2 * 1.1f,  false},  // A2
    {GlowTexture::ThickRays, 40 * 0.5f * 0.8f, 0x264C2E27, 2 * -0.9f, false},  // A3, alpha 64 t
    {GlowTexture::ThickRays, 30 * 0.5f * 0.8f, 0x264C2E27, 2 * 0.3f,  false},  // A4
    {GlowTexture::Halo,      30 * 0.5f * 0.8f, 0x5AFFFFFF, 2.0f,      false},  // A5, alpha 150 t
    {GlowTexture::Halo,      30 * 0.5f * 0.8f, 0x5AFFFFFF, 2 * -0.7f, true},   // A5'
    {GlowTexture::SunDisc,   18 * 0.5f * 0.6f, 0xF0FFF3A6, 2.0f,      false},  // A6, size by t
    {GlowTexture::SunDisc,   18 * 0.5f * 0.6f, 0xF0FFF3A6, 2 + 3.1415f, true}, // A6'
};
// The residual glow 0.85 replaces visibility here: 72 * 0.85 = 61.2 gives 0x3D, 54.4 gives 0x36
// and 127.5 gives 0x7F. Rows without an alpha fade keep 32 or 255, which are 0x20 and 0xFF.
const DesignedGlow kDesignedB[kGroupBCount] = {
    {GlowTexture::ThinRays,    20 * 0.5f * 0.8f, 0x3DCCB8AE, 2 * -1.2f, false},  // B1, 72 g
    {GlowTexture::ThinRays,    15 * 0.5f * 0.8f, 0x3DCCB8AE, 2 * 1.1f,  false},  // B2
    {GlowTexture::ThickRays,   40 * 0.5f * 0.8f, 0x364C2E27, 2 * -0.9f, false},  // B3, 64 g
    {GlowTexture::ThickRays,   30 * 0.5f * 0.8f, 0x364C2E27, 2 * 0.3f,  false},  // B4
    {GlowTexture::Halo,        30 * 0.5f * 0.8f, 0x7FFFFFFF, 2.0f,      false},  // B5, 150 g
    {GlowTexture::Halo,        30 * 0.5f * 0.8f, 0x7FFFFFFF, 2 * -0.7f, true},   // B5 again
    {GlowTexture::Starburst6,  11 * 0.5f * 0.8f, 0x20FFF3A6, 2.0f,      false},  // B6, twice
    {GlowTexture::Starburst6,  11 * 0.5f * 0.8f, 0x20FFF3A6, 2.0f,      true},
    {GlowTexture::Starburst9,  9 * 0.5f,         0x20FFF3A6, 2 * 1.35f, false},  // B7, twice
    {GlowTexture::Starburst9,  9 * 0.5f,         0x20FFF3A6, 2 * 1.35f, true},
    {GlowTexture::Starburst14, 9 * 0.5f,         0x20FFF3A6, 2 * 1.8f,  false},  // B8, twice
    {GlowTexture::Starburst14, 9 * 0.5f,         0x20FFF3A6, 2 * 1.8f,  true},
    {GlowTexture::SunDisc,     16 * 0.5f,        0xFFFFF3A6, 2.0f,      false},  // B9, twice
    {GlowTexture::SunDisc,     16 * 0.5f,        0xFFFFF3A6, 2.0f,      true},
};
// clang-format on

TEST(GlowGroupsTest, EveryRowAsDesigned) {
    // Set by hand because no miss distance yields this mix: visibility 0.6 would already imply a
    // halo fade of 1. With all values different, a row that picks the wrong fade gives a wrong
    // radius or alpha.
    const GlowFades fades{0.5f, 0.8f, 0.6f, 0.85f, 2.0f};
    const struct {
        const GlowDraw* rows;
        const DesignedGlow* designed;
        int count;
        char name;
    } groups[] = {{kGroupA, kDesignedA, kGroupACount, 'A'},
                  {kGroupB, kDesignedB, kGroupBCount, 'B'}};
    for (const auto& group : groups) {
        for (int i = 0; i < group.count; ++i) {
            // Adds the group letter and row number to any failure in this round, since the checks
            // below do not name the row themselves.
            SCOPED_TRACE(std::string(1, group.name) + " row " + std::to_string(i));
            const DesignedGlow& want = group.designed[i];
            const GlowQuad quad = ResolveGlowDraw(group.rows[i], fades);
            EXPECT_EQ(group.rows[i].texture, want.texture);
            EXPECT_FLOAT_EQ(quad.radius, want.radius);
            EXPECT_EQ(quad.colour, want.colour);
            EXPECT_FLOAT_EQ(quad.spin, want.spin);
            EXPECT_EQ(group.rows[i].reuse, want.reuse);
        }
    }
    // Beyond distance 21 the glow scale is negative: every quad is mirrored, none hidden.
    const GlowFades beyond{-0.2f, 1.0f, 1.0f, 1.0f, 0.0f};
    // All fades are 1, so the sign comes from the glow scale alone. A fade of 0 would give a
    // radius of minus zero, which does not count as less than 0.
    for (const GlowDraw& row : kGroupA)
        EXPECT_LT(ResolveGlowDraw(row, beyond).radius, 0.0f);
    // The halo fade is 1 at this miss distance, so the zero radius can come only from the glow
    // scale.
    EXPECT_EQ(ResolveGlowDraw(kGroupB[0], Fades(0.0f, 5.0f)).radius, 0.0f) << "distance 21";
}

}  // namespace
