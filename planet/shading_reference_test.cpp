// The CPU model of the planet's programs: the surface's lit and night sides, the cloud layers,
// its opaque output, and the atmosphere's haze at the limb and glare towards the sun.
#include "planet/shading_reference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kShellScale = 1.025f;

// Constants for the sun at angle a (along (cos a, 0, sin a)), the eye at `eye`, identity matrix.
PlanetVertexConstants Constants(float a, Vector3 eye, float shellScale, float glareExponent) {
    PlanetVertexConstants c = {};
    c.eye = {eye.x, eye.y, eye.z, 1.0f};
    c.light = {std::cos(a), std::sin(a), shellScale, 0.0f};
    c.view = {0.0f, 0.0f, 0.0f, glareExponent};
    c.viewProjection[0] = {1, 0, 0, 0};
    c.viewProjection[1] = {0, 1, 0, 0};
    c.viewProjection[2] = {0, 0, 1, 0};
    c.viewProjection[3] = {0, 0, 0, 1};
    return c;
}

// The sphere mesh's vertex in direction `d` (unit): normal outward, tangent towards increasing u,
// that is, turning from +z towards -x.
PlanetVertex SphereVertex(Vector3 d) {
    PlanetVertex v = {};
    v.position = d;
    v.normal = d;
    v.tangent = Vec3Normalize({-d.z, 0.0f, d.x});
    v.u = 0.5f;
    v.v = 0.5f;
    return v;
}

const Float4 kFlatNormal = {0.5f, 0.5f, 1.0f, 1.0f};

Float4 SurfaceColour(const PlanetVertex& vertex, const PlanetVertexConstants& c,
                     const Float4& colour, const Float4 (&clouds)[kCloudLayers],
                     const Float4& normal = kFlatNormal) {
    return ShadeSurfacePixel(ShadeSurfaceVertex(vertex, c), colour, clouds, normal);
}

TEST(SurfaceShading, LitSideFollowsTheSunAndNightSideKeepsAFloorOf015) {
    const Float4 map = {0.8f, 0.6f, 0.4f, 0.0f};
    const Float4 clear[kCloudLayers] = {map, map, map, map};
    const PlanetVertexConstants c = Constants(0.0f, {0, 0, -3}, 1.0f, 10.0f);

    // Under the sun, with a flat normal map: r = (1.4 / sqrt 2)^0.9, the unpacked normal (0, 0, 1,
    // 1) normalises to length 1/sqrt 2, and l = (0, 0, 1/sqrt 2), so D = (1 + 0.7 r) / 2.
    const SurfaceVertexOutput under = ShadeSurfaceVertex(SphereVertex({1, 0, 0}), c);
    const float r = std::pow(1.4f / std::sqrt(2.0f), 0.9f);
    EXPECT_NEAR(under.lighting, r, 1e-5f);
    const float lit = (1.0f + 0.7f * r) * 0.5f;
    const Float4 day = SurfaceColour(SphereVertex({1, 0, 0}), c, map, clear);
    EXPECT_NEAR(day.x, map.x * lit, 1e-5f);
    EXPECT_NEAR(day.y, map.y * lit, 1e-5f);
    EXPECT_NEAR(day.z, map.z * lit, 1e-5f);

    // Facing away from the sun, and at the terminator, the map shows at 0.15.
    for (Vector3 d :
         {Vector3{-1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}, Vector3{-0.6f, 0, 0.8f}}) {
        const Float4 night = SurfaceColour(SphereVertex(d), c, map, clear);
        EXPECT_NEAR(night.x, 0.15f * map.x, 1e-6f) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(night.z, 0.15f * map.z, 1e-6f);
    }

    // The light moves with the angle: a = pi/2 puts the sun over +z.
    const PlanetVertexConstants turned = Constants(kPi / 2, {0, 0, -3}, 1.0f, 10.0f);
    EXPECT_NEAR(SurfaceColour(SphereVertex({0, 0, 1}), turned, map, clear).x, map.x * lit, 1e-5f);
    EXPECT_NEAR(SurfaceColour(SphereVertex({1, 0, 0}), turned, map, clear).x, 0.15f * map.x, 1e-6f);
}

TEST(SurfaceShading, NormalMapTiltsTheLightInTangentSpace) {
    const Float4 map = {1.0f, 1.0f, 1.0f, 0.0f};
    const Float4 clear[kCloudLayers] = {map, map, map, map};
    // Sun over +x; at the point 45 degrees round towards +z the tangent (-0.7, 0, 0.7) points
    // away from the sun, so a normal tilted towards -tangent (red below 0.5) brightens and one
    // towards +tangent darkens.
    const PlanetVertexConstants c = Constants(0.0f, {0, 0, -3}, 1.0f, 10.0f);
    const PlanetVertex v = SphereVertex(Vec3Normalize({1, 0, 1}));
    const float flat = SurfaceColour(v, c, map, clear).x;
    const float towards = SurfaceColour(v, c, map, clear, {0.3f, 0.5f, 0.9f, 1.0f}).x;
    const float away = SurfaceColour(v, c, map, clear, {0.7f, 0.5f, 0.9f, 1.0f}).x;
    EXPECT_GT(towards, flat + 0.05f);
    EXPECT_LT(away, flat - 0.05f);
}

TEST(SurfaceShading, CloudLayersBlendInOrderAndVanishAtOffsetZero) {
    const PlanetVertexConstants c = Constants(0.0f, {0, 0, -3}, 1.0f, 10.0f);
    const PlanetVertex v = SphereVertex(Vec3Normalize({1, 0.3f, -0.2f}));
    const SurfaceVertexOutput in = ShadeSurfaceVertex(v, c);
    const Float4 none[kCloudLayers] = {};

    // Offset 0: every layer samples where the map does, and the blends change nothing, whatever
    // the cloud weight.
    for (float weight : {0.0f, 0.4f, 1.0f}) {
        const Float4 map = {0.3f, 0.7f, 0.2f, weight};
        for (int k = 0; k < kCloudLayers; ++k)
            EXPECT_EQ(CloudSampleU(0.37f, 0.0f, k), 0.37f);
        const Float4 same[kCloudLayers] = {map, map, map, map};
        const Float4 withClouds = ShadeSurfacePixel(in, map, same, kFlatNormal);
        const Float4 bare = ShadeSurfacePixel(in, map, none, kFlatNormal);
        EXPECT_NEAR(withClouds.x, bare.x, 1e-6f) << weight;
        EXPECT_NEAR(withClouds.y, bare.y, 1e-6f) << weight;
        EXPECT_NEAR(withClouds.z, bare.z, 1e-6f) << weight;
    }

    // The layers slide at 4 : 4.7 : 5.5 : 6.4 against the offset.
    const float speeds[kCloudLayers] = {4.0f, 4.7f, 5.5f, 6.4f};
    for (int k = 0; k < kCloudLayers; ++k)
        EXPECT_FLOAT_EQ(CloudSampleU(0.5f, 0.01f, k), 0.5f - speeds[k] * 0.01f);

    // A white cloud of full weight takes a quarter; a later layer wins over an earlier one, and
    // clouds are lit like the ground (a night-side cloud shows at 0.15).
    const Float4 black = {0, 0, 0, 0};
    const Float4 white = {1, 1, 1, 1};
    const float lit = ShadeSurfacePixel(in, white, none, kFlatNormal).x;
    const Float4 firstWhite[kCloudLayers] = {white, black, black, black};
    const Float4 lastWhite[kCloudLayers] = {black, black, black, white};
    EXPECT_NEAR(ShadeSurfacePixel(in, black, lastWhite, kFlatNormal).x, 0.25f * lit, 1e-6f);
    EXPECT_NEAR(ShadeSurfacePixel(in, black, firstWhite, kFlatNormal).x, 0.25f * lit, 1e-6f);
    const Float4 whiteThenBlackCloud[kCloudLayers] = {white, {0, 0, 0, 1}, black, black};
    EXPECT_NEAR(ShadeSurfacePixel(in, black, whiteThenBlackCloud, kFlatNormal).x,
                0.75f * 0.25f * lit, 1e-6f);
    const SurfaceVertexOutput night = ShadeSurfaceVertex(SphereVertex({-1, 0, 0}), c);
    EXPECT_NEAR(ShadeSurfacePixel(night, black, lastWhite, kFlatNormal).x, 0.25f * 0.15f, 1e-6f);
}

// Both copies' detail repeats a whole number of times round the planet, so the seam at u = 0 / 1
// reads the same detail on both sides; copy A's tile covers 128 x 128 colour texels, and copy B
// runs the other way at another scale, so the two tiles never line up.
TEST(SurfaceShading, DetailCoordinatesMeetThemselvesAtTheSeam) {
    for (float v : {0.1f, 0.5f, 0.93f}) {
        const DetailCoordinates a = DetailSampleCoordinates(0.0f, v);
        const DetailCoordinates b = DetailSampleCoordinates(1.0f, v);
        for (float step : {b.aU - a.aU, b.aV - a.aV, b.bU - a.bU, b.bV - a.bV})
            EXPECT_NEAR(step, std::round(step), 1e-4f) << v;
    }
    const DetailCoordinates o = DetailSampleCoordinates(0.0f, 0.0f);
    const DetailCoordinates east = DetailSampleCoordinates(1.0f / 4096.0f, 0.0f);
    const DetailCoordinates north = DetailSampleCoordinates(0.0f, 1.0f / 2048.0f);
    EXPECT_NEAR((east.aU - o.aU) * 128.0f, 1.0f, 1e-4f) << "tiles per 128 colour texels";
    EXPECT_NEAR((north.aV - o.aV) * 128.0f, 1.0f, 1e-4f);
    EXPECT_LT(east.bU - o.bU, 0.0f) << "copy B mirrored";
    const float scaleB = (o.bU - east.bU) / (east.aU - o.aU);
    EXPECT_GT(std::fabs(scaleB - 1.0f), 0.1f) << "copy B at the same scale as A";
    EXPECT_NEAR((north.bV - o.bV) / (north.aV - o.aV), scaleB, 1e-3f) << "copy B stretched";
}

// The cross-fade keeps the warp's spread: over reads spread evenly about the mean, the mean
// square of d is the same whether one copy is read alone or both are blended, so a close view
// does not pulse as the copies take turns; and one copy alone gives its own read less 0.5.
TEST(SurfaceShading, DetailCrossFadeKeepsItsContrast) {
    auto meanSquare = [](float w) {
        double sum = 0.0;
        int n = 0;
        for (int i = 0; i <= 20; ++i) {
            for (int j = 0; j <= 20; ++j) {
                const float d = DetailDeviation(i / 20.0f, j / 20.0f, w);
                sum += d * d;
                ++n;
            }
        }
        return sum / n;
    };
    const double alone = meanSquare(1.0f);
    for (float w : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f})
        EXPECT_NEAR(meanSquare(w) / alone, 1.0, 1e-4) << w;
    EXPECT_FLOAT_EQ(DetailDeviation(0.8f, 0.1f, 1.0f), 0.3f);
    EXPECT_FLOAT_EQ(DetailDeviation(0.8f, 0.1f, 0.0f), -0.4f);
    EXPECT_NEAR(DetailDeviation(0.7f, 0.7f, 0.5f), 0.2f * std::sqrt(2.0f), 1e-6f);
}

TEST(SurfaceShading, OutputIsOpaque) {
    const PlanetVertexConstants c = Constants(1.0f, {0, 0, -3}, 1.0f, 10.0f);
    const Float4 maps[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0.2f, 0.4f, 0.6f, 0.5f}};
    for (const Float4& map : maps) {
        const Float4 clouds[kCloudLayers] = {map, {1, 0, 0, 1}, map, {0, 1, 0, 0.5f}};
        for (Vector3 d : {Vector3{1, 0, 0}, Vector3{-1, 0, 0}, Vector3{0, 1, 0}}) {
            EXPECT_EQ(SurfaceColour(SphereVertex(d), c, map, clouds).w, 1.0f);
        }
    }
}

// The shell point where the view ray from `eye` = (0, 0, -R) that passes the centre at distance
// `rho` (in the y = 0 plane) enters the shell.
Vector3 ShellEntry(float eyeDistance, float rho) {
    const float sine = rho / eyeDistance;
    const float cosine = std::sqrt(1.0f - sine * sine);
    const float along = eyeDistance * cosine - std::sqrt(kShellScale * kShellScale - rho * rho);
    return {along * sine, 0.0f, -eyeDistance + along * cosine};
}

// The mesh vertex that the atmosphere pass scales to `shellPoint`.
PlanetVertex ShellVertex(Vector3 shellPoint) {
    PlanetVertex v = SphereVertex(Vec3Normalize(shellPoint));
    v.position = {shellPoint.x / kShellScale, shellPoint.y / kShellScale,
                  shellPoint.z / kShellScale};
    return v;
}

Float4 HazeAt(Vector3 shellPoint, const PlanetVertexConstants& c) {
    return ShadeAtmospherePixel(ShadeAtmosphereVertex(ShellVertex(shellPoint), c));
}

TEST(AtmosphereShading, HazeGathersAtTheLimbAndStaysContinuousAcrossIt) {
    // Sun behind the eye: the disc seen is the day side.
    const float eyeDistance = 3.0f;
    const PlanetVertexConstants c = Constants(-kPi / 2, {0, 0, -eyeDistance}, kShellScale, 10.0f);

    // Straight at the centre the ray meets the planet at once: no haze.
    EXPECT_NEAR(HazeAt(ShellEntry(eyeDistance, 0.0f), c).w, 0.0f, 1e-4f);

    // Towards the limb the opacity grows; the rim shows against black space (which has no shell
    // in front of it) as colour times opacity.
    float previous = -1.0f;
    for (float rho : {0.3f, 0.6f, 0.8f, 0.9f, 0.95f, 0.99f}) {
        const Float4 haze = HazeAt(ShellEntry(eyeDistance, rho), c);
        EXPECT_GT(haze.w, previous) << rho;
        previous = haze.w;
    }
    const Float4 rim = HazeAt(ShellEntry(eyeDistance, 0.999f), c);
    EXPECT_GT(rim.x * rim.w, 0.2f);
    EXPECT_GT(rim.w, 0.5f);

    // Across the limb the two branches meet; beyond it the haze thins out to nothing at the shell's
    // edge.
    const float inside = HazeAt(ShellEntry(eyeDistance, 0.99999f), c).w;
    const float outside = HazeAt(ShellEntry(eyeDistance, 1.00001f), c).w;
    EXPECT_LT(inside, outside);
    EXPECT_NEAR(inside, outside, 0.02f);
    const float thin = HazeAt(ShellEntry(eyeDistance, 1.02f), c).w;
    EXPECT_LT(thin, outside);
    EXPECT_NEAR(HazeAt(ShellEntry(eyeDistance, 1.0249f), c).w, 0.0f, 0.02f);
}

TEST(AtmosphereShading, GlareTowardsTheSunOnlyOnTheDaySide) {
    // The eye looks at the limb with the sun behind the planet (towards), or behind the eye.
    const float eyeDistance = 3.0f;
    const Vector3 eye = {0, 0, -eyeDistance};
    const PlanetVertexConstants towards = Constants(kPi / 2, eye, kShellScale, 10.0f);
    const PlanetVertexConstants away = Constants(-kPi / 2, eye, kShellScale, 10.0f);
    const PlanetVertexConstants narrow = Constants(kPi / 2, eye, kShellScale, 60.0f);

    const PlanetVertex limb = ShellVertex(ShellEntry(eyeDistance, 0.99f));
    const float g = ShadeAtmosphereVertex(limb, towards).glare;
    EXPECT_GT(g, 0.1f);
    EXPECT_EQ(ShadeAtmosphereVertex(limb, away).glare, 0.0f);
    EXPECT_LT(ShadeAtmosphereVertex(limb, narrow).glare, g);
    // At a sunlit shell point straight between the eye and the sun the glare reaches 1.5.
    const PlanetVertex dayRim = ShellVertex({0, 0, kShellScale});
    EXPECT_NEAR(
        ShadeAtmosphereVertex(dayRim, Constants(kPi / 2, {0, 0, -3}, kShellScale, 10.0f)).glare,
        1.5f, 1e-4f);

    // The glare whitens the haze and lifts its opacity factor.
    AtmosphereVertexOutput glaring = ShadeAtmosphereVertex(limb, towards);
    AtmosphereVertexOutput plain = glaring;
    plain.glare = 0.0f;
    EXPECT_GT(ShadeAtmospherePixel(glaring).x, ShadeAtmospherePixel(plain).x + 0.1f);
    EXPECT_GT(ShadeAtmospherePixel(glaring).w, ShadeAtmospherePixel(plain).w);

    // The point facing straight away from the sun has no glare whatever the view, and shows the
    // haze colour at 0.05.
    const PlanetVertex antisolar = SphereVertex({-1, 0, 0});
    for (Vector3 e : {Vector3{-3, 0, 0}, Vector3{-2, 1, 1}, Vector3{-1.5f, -1, 0.5f}}) {
        const AtmosphereVertexOutput out =
            ShadeAtmosphereVertex(antisolar, Constants(0.0f, e, kShellScale, 10.0f));
        EXPECT_NEAR(out.glare, 0.0f, 1e-3f);
        EXPECT_NEAR(out.shade, 0.05f, 1e-6f);
        const Float4 haze = ShadeAtmospherePixel(out);
        EXPECT_NEAR(haze.x, 160.0f / 255.0f * 0.05f, 1e-3f);
        EXPECT_NEAR(haze.z, 145.0f / 255.0f * 0.05f, 1e-3f);
    }

    // Where the glare exceeds 1 the colour passes white and the opacity factor is 1.
    AtmosphereVertexOutput strong = ShadeAtmosphereVertex(limb, towards);
    strong.shade = 1.0f;
    strong.glare = 1.4f;
    strong.opacity = 0.4f;
    const Float4 blown = ShadeAtmospherePixel(strong);
    EXPECT_GT(blown.x, 1.0f);
    strong.glare = 0.3f;
    const float factorBelow = ShadeAtmospherePixel(strong).w;
    strong.glare = 1.0f;
    EXPECT_GT(ShadeAtmospherePixel(strong).w, factorBelow);
    EXPECT_NEAR(blown.w, ShadeAtmospherePixel(strong).w, 1e-6f);
}

}  // namespace
