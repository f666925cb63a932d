/*
 * Turns the sun's angle and the camera into the numbers the sun glow and lens flare are drawn
 * with. ComputeSunView comes first: it places the sun, measures how near the line of sight passes
 * the planet and derives the fades from that one distance. The caller gathers fades, glow scale
 * and spin base in GlowFades, and ResolveGlowDraw combines them with a table row into radius,
 * colour and spin, which WriteBillboardQuad can turn into corners. The flare runs beside this,
 * from FlareIntensity to ComputeFlareElementQuad. The tables are constant and no function keeps
 * state between calls.
 */
#include "flare/sun_flare_math.h"

#include <cmath>

namespace {

constexpr float kSunDistance = 50.0f;
// Keeps the miss distance finite and positive for a sun straight behind the planet's centre.
constexpr float kMinMissSquared = 1e-7f;

// 0 below `low`, 1 above `high`, (m - offset) / span in between. The offset is passed apart from
// the lower bound because the halo's differs from its bound in the last digit.
float Ramp(float m, float low, float high, float offset, float span) {
    // Both tests are strict, so an input equal to a bound goes through the division and may miss 0
    // or 1 by rounding. A NaN fails both tests and comes out as NaN.
    if (m < low) {
        return 0.0f;
    }
    if (m > high) {
        return 1.0f;
    }
    return (m - offset) / span;
}

Vector3 Add(const Vector3& a, const Vector3& b) {
    return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector3 Subtract(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 Scale(const Vector3& v, float k) {
    return Vector3{v.x * k, v.y * k, v.z * k};
}

// Needs a fraction from 0 to 1: a larger one would spill into the neighbouring byte once shifted,
// and a negative one has no defined conversion to unsigned. The fraction is cut, not rounded, so
// 0.5 gives 127.
uint32_t ColourByte(float fraction) {
    return static_cast<uint32_t>(fraction * 255.0f);
}

float FadeValue(GlowFade fade, const GlowFades& fades) {
    switch (fade) {
        case GlowFade::Halo:
            return fades.haloFactor;
        case GlowFade::Visibility:
            return fades.sunVisibility;
        case GlowFade::Residual:
            return fades.residualGlow;
        case GlowFade::None:
            break;
    }
    return 1.0f;
}

}  // namespace

Vector3 SunPosition(float sunAngle) {
    return Vector3{kSunDistance * std::cos(sunAngle), 0.0f, kSunDistance * std::sin(sunAngle)};
}

// The eye must not sit at the centre or on the sun, since one of the two directions would then
// have no length. For eye (0, 3, 0) and sun (50, 0, 0), cosA is about 0.0599 and along 0.18, so
// the result is sqrt(9 - 0.032), about 2.995.
float SunMissDistance(const Vector3& eye, const Vector3& sunPosition) {
    const float d = Vec3Length(eye);
    const Vector3 toSun = Vec3Normalize(Subtract(sunPosition, eye));
    const Vector3 toCentre = Vec3Normalize(Scale(eye, -1.0f));
    const float cosA = Vec3Dot(toSun, toCentre);
    // Pythagoras on the eye-to-centre distance and its part along the line.
    const float along = d * cosA;
    // Squaring drops the sign of cosA, so a sun behind the camera measures the same as one ahead.
    // Near the centre line the two squares almost cancel, and rounding can leave a tiny negative
    // number that the square root would turn into NaN.
    float missSquared = d * d - along * along;
    if (missSquared < kMinMissSquared) {
        missSquared = kMinMissSquared;
    }
    return std::sqrt(missSquared);
}

float HaloFactor(float m) {
    return Ramp(m, 0.77f, 0.95f, 0.7699999f, 0.18f);
}

float FlareFactor(float m) {
    return Ramp(m, 0.818f, 0.96f, 0.818f, 0.142f);
}

float SunVisibility(float m) {
    return Ramp(m, 1.001f, 1.031f, 1.001f, 0.03f);
}

// The glow holds at 1 until t reaches 0.3, so group B stays at full strength while group A is
// already fading in.
float ResidualGlow(float sunVisibility) {
    return std::fmin(1.3f - sunVisibility, 1.0f);
}

// Worked in double and rounded once at the end. At 21 the quotient is the same double as 0.6,
// which makes the result exactly 0.
float GlowScaleForDistance(float cameraDistance) {
    return static_cast<float>(0.6 - static_cast<double>(cameraDistance) / 35.0);
}

SunView ComputeSunView(float sunAngle, const Vector3& eye, const Vector3& lookAt) {
    SunView view;
    view.sunPosition = SunPosition(sunAngle);
    view.sunDirection = Vec3Normalize(Subtract(view.sunPosition, eye));
    view.missDistance = SunMissDistance(eye, view.sunPosition);
    view.haloFactor = HaloFactor(view.missDistance);
    view.flareFactor = FlareFactor(view.missDistance);
    view.sunVisibility = SunVisibility(view.missDistance);
    const Vector3 forward = Vec3Normalize(Subtract(lookAt, eye));
    view.cosView = Vec3Dot(forward, view.sunDirection);
    view.flareCentre = Add(eye, forward);
    // The difference of two unit vectors: zero when looking straight at the sun, which puts all
    // flare elements on the view centre, and longer as the sun moves away from it.
    view.flareAxis = Subtract(view.sunDirection, forward);
    view.spinBase = 8.0f * sunAngle;
    return view;
}

float FlareIntensity(float flareFactor, float cosView) {
    // The exponent is even, so without this clamp a sun behind the camera would light the flare as
    // strongly as one in front.
    const float facing = std::fmax(cosView, 0.0f);
    const float intensity = 70.0f * flareFactor * std::pow(facing, 14.0f);
    return intensity > kFlareIntensityCap ? kFlareIntensityCap : intensity;
}

FlareElementQuad ComputeFlareElementQuad(const FlareElement& element, float intensity,
                                         const Vector3& flareCentre, const Vector3& flareAxis) {
    FlareElementQuad quad;
    // Position 1 lies over the sun, 0 at the view centre, and negative values on the far side of
    // it.
    quad.centre = Add(flareCentre, Scale(flareAxis, element.position));
    quad.radius = element.size * 0.4f;
    // Relies on FlareIntensity's range, 0 to 37, to fit the alpha byte.
    const uint32_t alpha = static_cast<uint32_t>(intensity);
    quad.colour = (alpha << 24) | (ColourByte(element.red) << 16) |
                  (ColourByte(element.green) << 8) | ColourByte(element.blue);
    return quad;
}

Vector3 BillboardLeft(const Vector3& back, const Vector3& up) {
    return Vec3Cross(Scale(back, -1.0f), up);
}

void WriteBillboardQuad(FlareVertex* corners, float k, const Vector3& up, const Vector3& left,
                        uint32_t colour) {
    struct Corner {
        const Vector3* axis;
        float sign;
        float u, v;
    };
    // Corners 1 and 2 lie at opposite ends of the left axis, so the strip's two triangles share
    // that diagonal. Trading one of them for an up corner would leave part of the quad uncovered.
    // Since corners lie on the axes, k is half the diagonal, not half the side.
    const Corner layout[kQuadCorners] = {
        {&up, 1.0f, 1.0f, 0.0f},
        {&left, -1.0f, 1.0f, 1.0f},
        {&left, 1.0f, 0.0f, 0.0f},
        {&up, -1.0f, 0.0f, 1.0f},
    };
    for (int i = 0; i < kQuadCorners; ++i) {
        const float r = layout[i].sign * k;
        corners[i].x = r * layout[i].axis->x;
        corners[i].y = r * layout[i].axis->y;
        corners[i].z = r * layout[i].axis->z;
        corners[i].colour = colour;
        corners[i].u = layout[i].u;
        corners[i].v = layout[i].v;
    }
}

namespace {
using T = GlowTexture;
using F = GlowFade;
}  // namespace

// clang-format off
// Group A: the glow while the sun is clear. Rays and halo fade with t; the sun disc pair (fixed
// alpha, radius growing with t) shows only where something nearer has been drawn.
//  texture       base   size fade      alpha  alpha fade     RGB       spin    + offset  reuse
const GlowDraw kGroupA[kGroupACount] = {
    {T::ThinRays,  20.0f, F::Halo,       72.0f, F::Visibility, 0xCCB8AE, -1.2f,  0.0f,    false},
    {T::ThinRays,  15.0f, F::Halo,       72.0f, F::Visibility, 0xCCB8AE,  1.1f,  0.0f,    false},
    {T::ThickRays, 40.0f, F::Halo,       64.0f, F::Visibility, 0x4C2E27, -0.9f,  0.0f,    false},
    {T::ThickRays, 30.0f, F::Halo,       64.0f, F::Visibility, 0x4C2E27,  0.3f,  0.0f,    false},
    {T::Halo,      30.0f, F::Halo,      150.0f, F::Visibility, 0xFFFFFF,  1.0f,  0.0f,    false},
    {T::Halo,      30.0f, F::Halo,      150.0f, F::Visibility, 0xFFFFFF, -0.7f,  0.0f,    true},
    {T::SunDisc,   18.0f, F::Visibility, 240.0f, F::None,      0xFFF3A6,  1.0f,  0.0f,    false},
    {T::SunDisc,   18.0f, F::Visibility, 240.0f, F::None,      0xFFF3A6,  1.0f,  3.1415f, true},
};

// Group B: drawn every frame behind the depth test, brightest while the sun is hidden. The
// starbursts and the disc are drawn twice with the same transform, which doubles them under the
// additive blend.
const GlowDraw kGroupB[kGroupBCount] = {
    {T::ThinRays,    20.0f, F::Halo,  72.0f, F::Residual, 0xCCB8AE, -1.2f,  0.0f, false},
    {T::ThinRays,    15.0f, F::Halo,  72.0f, F::Residual, 0xCCB8AE,  1.1f,  0.0f, false},
    {T::ThickRays,   40.0f, F::Halo,  64.0f, F::Residual, 0x4C2E27, -0.9f,  0.0f, false},
    {T::ThickRays,   30.0f, F::Halo,  64.0f, F::Residual, 0x4C2E27,  0.3f,  0.0f, false},
    {T::Halo,        30.0f, F::Halo, 150.0f, F::Residual, 0xFFFFFF,  1.0f,  0.0f, false},
    {T::Halo,        30.0f, F::Halo, 150.0f, F::Residual, 0xFFFFFF, -0.7f,  0.0f, true},
    {T::Starburst6,  11.0f, F::Halo,  32.0f, F::None,     0xFFF3A6,  1.0f,  0.0f, false},
    {T::Starburst6,  11.0f, F::Halo,  32.0f, F::None,     0xFFF3A6,  1.0f,  0.0f, true},
    {T::Starburst9,   9.0f, F::None,  32.0f, F::None,     0xFFF3A6,  1.35f, 0.0f, false},
    {T::Starburst9,   9.0f, F::None,  32.0f, F::None,     0xFFF3A6,  1.35f, 0.0f, true},
    {T::Starburst14,  9.0f, F::None,  32.0f, F::None,     0xFFF3A6,  1.8f,  0.0f, false},
    {T::Starburst14,  9.0f, F::None,  32.0f, F::None,     0xFFF3A6,  1.8f,  0.0f, true},
    {T::SunDisc,     16.0f, F::None, 255.0f, F::None,     0xFFF3A6,  1.0f,  0.0f, false},
    {T::SunDisc,     16.0f, F::None, 255.0f, F::None,     0xFFF3A6,  1.0f,  0.0f, true},
};
// clang-format on

GlowQuad ResolveGlowDraw(const GlowDraw& draw, const GlowFades& fades) {
    GlowQuad quad;
    quad.radius = draw.baseSize * (fades.glowScale * FadeValue(draw.sizeFade, fades));
    // The table alpha times its fade must stay within 0 to 255. The halo fade, which can slightly
    // pass 1, is used by the tables for sizes only. Example: alpha 64 with fade 0.3 gives 19.2,
    // stored as 19.
    const uint32_t alpha = static_cast<uint32_t>(draw.alpha * FadeValue(draw.alphaFade, fades));
    quad.colour = (alpha << 24) | draw.rgb;
    // The offset is added after scaling, so group A's disc pair stays half a turn apart whatever
    // the spin base.
    quad.spin = fades.spinBase * draw.spinScale + draw.spinOffset;
    return quad;
}
