// The sun and lens flare's arithmetic, without a device: where the sun is, how closely the line of
// sight to it passes the planet, the fades that follow from that, the glow quads of the two
// groups, the flare's strength and the place, size and colour of each flare element.
//
// Units and ranges. World units are planet radii (the planet is a sphere of radius 1 at the
// origin; the sun circles it at distance 50 in the x-z plane). Angles are radians. Fades are
// fractions, 0 when hidden and 1 when clear (the halo fade may pass 1 by a few ulps at its upper
// bound, as its offset is 0.7699999 rather than 0.77). Colours are 0xAARRGGBB. Every value is a
// 32-bit float computed in single precision, so the device sees the same numbers frame after
// frame on every machine.
//
// The glow is two groups of camera-facing quads stacked on the sun. Group A is drawn only while
// the sun is at least partly clear of the planet (visibility t > 0) and ignores depth, so its rays
// spill over the limb; group B is drawn every frame with the depth test on, so the planet's body
// hides it and only the corona round the limb stays. GlowDraw rows describe each draw; the
// renderer (flare/sun_flare.h) walks the tables and resolves each row with ResolveGlowDraw.
//
// Stateless; every function is safe from any thread.
#pragma once

#include <cstdint>

#include "flare/flare_table.h"
#include "gfx/math3d.h"

// The argument record of the sun and flare pass, five 32-bit floats.
struct SunFlareParams {
    float sunAngle;    // the sun's angle on its circle, radians
    Vector3 viewAxis;  // look-at point minus eye, not normalised: the glow quads spin about it
    float glowScale;   // size factor of the glow quads, see GlowScaleForDistance
};
static_assert(sizeof(SunFlareParams) == 5 * sizeof(float), "five floats, in this order");

// One corner of a quad in the 32-byte layout of the shared quad stream: position, colour, texture
// coordinates, then 8 bytes that are never written.
struct FlareVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
    float unused[2];
};
static_assert(sizeof(FlareVertex) == 32, "the quad stream's stride is 32 bytes");

// ---- Where the sun is and how the view meets it ------------------------------------------------

// (50 cos angle, 0, 50 sin angle).
Vector3 SunPosition(float sunAngle);

// Distance of the planet's centre from the whole line through `eye` towards `sunPosition`, both
// ways along the line; at least sqrt(1e-7), so a sun straight behind the centre still gives a
// number rather than zero or NaN.
float SunMissDistance(const Vector3& eye, const Vector3& sunPosition);

// The three fades of the miss distance m: 0 below the lower bound, 1 above the upper bound, linear
// in between (both bounds inclusive in the linear part).
float HaloFactor(float m);     // 0.77 .. 0.95: size of the halo and ray quads
float FlareFactor(float m);    // 0.818 .. 0.96: strength of the lens flare
float SunVisibility(float m);  // 1.001 .. 1.031: group A's brightness, and the sun disc pair

// The glow of group B, min(1.3 - t, 1): full while the sun is hidden, 0.3 when it is clear.
float ResidualGlow(float sunVisibility);

// The caller's glow scale for a camera `cameraDistance` planet radii from the centre:
// 0.6 - distance / 35, rounded to single precision. 0 at 21, negative (mirrored quads) beyond.
float GlowScaleForDistance(float cameraDistance);

// Everything one frame's pass derives from the sun angle and the camera.
struct SunView {
    Vector3 sunPosition;
    Vector3 sunDirection;  // unit vector from the eye towards the sun
    float missDistance;
    float haloFactor;
    float flareFactor;
    float sunVisibility;
    float cosView;        // cosine of the angle between the view direction and the sun
    Vector3 flareCentre;  // one unit in front of the eye: the centre of the view
    Vector3 flareAxis;  // from the flare centre to the point one unit from the eye towards the sun
    float spinBase;     // 8 * sunAngle
};
SunView ComputeSunView(float sunAngle, const Vector3& eye, const Vector3& lookAt);

// ---- The lens flare ----------------------------------------------------------------------------

// 70 * flareFactor * max(cosView, 0)^14, capped at 37.
float FlareIntensity(float flareFactor, float cosView);
// Elements are drawn only above this intensity.
constexpr float kFlareThreshold = 0.5f;
constexpr float kFlareIntensityCap = 37.0f;

// One flare element's quad for the frame.
struct FlareElementQuad {
    Vector3 centre;   // flareCentre + position * flareAxis
    float radius;     // size * 0.4
    uint32_t colour;  // alpha trunc(intensity), colour bytes trunc(fraction * 255)
};
FlareElementQuad ComputeFlareElementQuad(const FlareElement& element, float intensity,
                                         const Vector3& flareCentre, const Vector3& flareAxis);

// ---- Camera-facing quads -----------------------------------------------------------------------

// The left vector of the billboard: forward (-back) x up, not normalised.
Vector3 BillboardLeft(const Vector3& back, const Vector3& up);

// Writes the four strip corners of a quad of radius k centred on the origin: +k up, -k left,
// +k left, -k up, with texture coordinates (1,0), (1,1), (0,0), (0,1), all in `colour`. Only the
// position, colour and texture fields are written. A negative k mirrors the quad.
void WriteBillboardQuad(FlareVertex* corners, float k, const Vector3& up, const Vector3& left,
                        uint32_t colour);
constexpr int kQuadCorners = 4;

// ---- The glow groups ---------------------------------------------------------------------------

enum class GlowTexture { Halo, ThickRays, ThinRays, SunDisc, Starburst6, Starburst9, Starburst14 };

// Which fade multiplies a row's size or alpha.
enum class GlowFade {
    Halo,        // haloFactor
    Visibility,  // sunVisibility t
    Residual,    // residualGlow g
    None,        // 1
};

// One glow draw: radius = baseSize * (glowScale * sizeFade), alpha = trunc(alpha * alphaFade),
// spin = spinBase * spinScale + spinOffset. A row with `reuse` draws with the vertices the row
// before wrote (same texture, radius and colour), so it needs no buffer lock.
struct GlowDraw {
    GlowTexture texture;
    float baseSize;
    GlowFade sizeFade;
    float alpha;
    GlowFade alphaFade;
    uint32_t rgb;  // 0x00RRGGBB
    float spinScale;
    float spinOffset;
    bool reuse;
};

constexpr int kGroupACount = 8;
// Group A's rows from this index on are the sun disc pair, drawn only over nearer geometry.
constexpr int kGroupASunDiscFirst = 6;
constexpr int kGroupBCount = 14;
extern const GlowDraw kGroupA[kGroupACount];
extern const GlowDraw kGroupB[kGroupBCount];

struct GlowFades {
    float glowScale;
    float haloFactor;
    float sunVisibility;
    float residualGlow;
    float spinBase;
};

struct GlowQuad {
    float radius;
    uint32_t colour;
    float spin;
};
GlowQuad ResolveGlowDraw(const GlowDraw& draw, const GlowFades& fades);
