// The pure rules behind the planet and sky renderers: how large the maps are made on a given
// card, the atmosphere's sun-glare exponent at a camera distance, and the cloud layers' drift.
//
// Units: map sizes in texels; texture memory in bytes; camera distance in planet radii; angles in
// radians; the cloud offset in map widths (the shader shifts layer k by k x offset in u).
// Map sizes are worked out once per load, the glare exponent once per frame. CloudDrift is a
// small value owned by the planet renderer for the life of the scene. No Windows or Direct3D
// headers; stateless apart from CloudDrift; one thread.
#pragma once

#include <cstdint>

struct MapSize {
    uint32_t width;
    uint32_t height;
};

// What the device says about itself; `capsRead` is false when GetDeviceCaps failed, in which
// case the other two are not looked at.
struct CardLimits {
    bool capsRead;
    uint32_t maxTextureWidth;
    uint64_t availableTextureMemory;  // bytes
};

// The size of a detail level: 1 -> 2048 x 1024, 2 -> 2048 x 2048, 3 -> 4096 x 2048, any other
// value -> 2048 x 1024.
MapSize DetailMapSize(int detail);

// The colour and normal maps: the level's size, narrowed to 2048 wide on a card whose widest
// texture is below 4096 or whose free texture memory is below 100 MiB. The height never changes,
// so a narrowed level-3 map is square.
MapSize PlanetMapSize(int detail, const CardLimits& card);

// The colour map: as PlanetMapSize, but twice as large each way (8192 x 4096) at level 3 on a
// card that takes 8192-wide textures and tells of at least 512 MiB of free texture memory. The
// large map's chain is 43 MiB against the full-size one's 11 MiB; the margin leaves room for the
// normal map (43 MiB with its chain), a device of the same card on every further display, and
// other programs. Where the card cannot tell its limits, the level's own size.
MapSize ColourMapSize(int detail, const CardLimits& card);

// The sky panorama: as the planet maps, but memory is never consulted.
MapSize SkyMapSize(int detail, const CardLimits& card);

// The exponent that narrows the atmosphere's sun glare as the camera backs away: 10 at distance
// 1.5, 60 at 4.25, 200 at 7, piecewise linear with the break at 4.25, each step in single
// precision.
float GlareExponent(float distance);

// The warp below the colour map's texel (PS2_Main_FlowDetail): the pixel constant c9, its reach
// in map units along u and v. At full strength that is 2.5 texels of the full-size colour map
// (4096 x 2048), or of the large map (8192 x 4096) where that is drawn, per unit of the warp's
// read, so the read's spread (0.157 about its mean) moves the map by about 0.4 of its texel:
// enough to break a magnified soft edge into eddies, too little to move a feature or break a
// filament a texel wide. A narrowed map (2048 wide) is moved by as much as the full-size one.
// It is scaled by a fade with the camera's distance: full up to 1.8 planet radii (a colour
// texel two pixels or more at 1080 lines), gone from 2.6 on, linear between; `active` is false
// from 2.6 on, where the surface is drawn by the program without the warp, exactly as before.
struct DetailWarp {
    bool active;
    float c9[4];
};

constexpr float kDetailWarpTexels = 2.5f;
constexpr float kDetailFullDistance = 1.8f;
constexpr float kDetailGoneDistance = 2.6f;

DetailWarp DetailWarpAt(float distance, MapSize colourMap = {4096, 2048});

// The surface shader's cloud offset. It follows the sun angle as -angle / 80, but is accumulated
// from the angle's per-frame change in double precision and kept in [-5, 5) (as a float, in
// [-5, 5]): over 10 map widths every layer speed (4, 4.7, 5.5, 6.4) moves a whole number of
// widths, so the wrap is invisible with wrap addressing in u, the offset stays small enough for
// the pixel shader's precision, and a sun angle that the frame routine wraps by whole turns
// causes no jump in the clouds. The first call takes -angle / 80 as it stands (it is already in
// range for any angle below 400 radians).
class CloudDrift {
  public:
    // The offset for this frame's sun angle.
    float Advance(double sunAngle);

  private:
    bool started_ = false;
    double lastAngle_ = 0.0;
    double offset_ = 0.0;
};

// The surface's flow (the flow map played forward): two copies of the maps, each carried
// downstream by the flow for one period and faded out before it is carried back, half a period
// apart, so neither jump is seen. Each texel's copies run at the show's phase plus the texel's own
// offset from the flow map, so the cross-fades are spread over the planet rather than all in step.
// At a texel's phase, `offsetA` and `offsetB` are how far back along the flow each copy is read,
// in map widths per unit of the flow map's rate (1.0 = the fastest jet); the shader reads
// uv - rate x offset. Copy A weighs `weightA`, copy B 1 - weightA.
struct FlowPhases {
    float offsetA;
    float offsetB;
    float weightA;
};

// How long one copy drifts before it fades out, in seconds of show time.
constexpr double kFlowPeriodSeconds = 5.0;
// The pace of the fastest jet (1.0 in the flow map): a tenth of the visible disc (a fifth of a
// planet radius of arc) per minute, in map widths per second. Slower than anything the camera
// does, so the planet never seems to rush.
constexpr double kFastestJetWidthsPerSecond = 0.2 / 6.283185307179586 / 60.0;
// How far a copy drifts in one period at the fastest jet's pace, in map widths.
constexpr double kFlowDriftPerPeriod = kFlowPeriodSeconds * kFastestJetWidthsPerSecond;
// Show seconds per radian of the sun's travel: the frame routine moves it by 0.0012 per 30 ms.
constexpr double kSecondsPerSunRadian = 0.030 / 0.0012;

// The phases at a texel's `phase` (a fraction of a period, any value; only its fraction counts)
// for a copy that drifts `drift` map widths a period at the fastest jet's pace: what the surface
// program works out per pixel. Copy A is read at the flow's own place (offset 0, full weight) in
// mid-period and fades out at its ends, where its offset is +-half the drift.
FlowPhases FlowPhasesAt(double phase, double drift = kFlowDriftPerPeriod);

// The flow's clock: the show's phase, a fraction of a period in [0, 1). In the show it follows
// the sun angle like CloudDrift (the angle falls as show time passes; a wrap by whole turns reads
// as the small step it was), kept in double precision, so hours of show lose nothing. A tool can
// pin it to a chosen show time instead, after which the sun angle is ignored.
class FlowClock {
  public:
    double Advance(double sunAngle);
    void Pin(double showSeconds);

  private:
    bool started_ = false;
    bool pinned_ = false;
    double lastAngle_ = 0.0;
    double phase_ = 0.0;
};

// The bit pattern of a float, as SetSamplerState takes a LOD bias.
uint32_t FloatBits(float value);
