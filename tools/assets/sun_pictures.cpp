#include "tools/assets/sun_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace assets {
namespace {

constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

float SmoothStep(float edge0, float edge1, float x) {
    const float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float Gaussian(float x, float width) {
    return std::exp(-(x / width) * (x / width));
}

// Linear below the knee, then an exponential approach to 1: sums of glows may pass 1 without a
// visible clipping edge.
float SoftClip(float v) {
    constexpr float kKnee = 0.8f;
    if (v <= kKnee)
        return std::max(0.0f, v);
    return kKnee + (1.0f - kKnee) * (1.0f - std::exp(-(v - kKnee) / (1.0f - kKnee)));
}

uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::floor(Clamp01(v) * 255.0f + 0.5f));
}

// Fades every additive picture to exactly 0 from radius `start` to the outermost texel centre
// (radius 1) and beyond, so borders and corners add nothing.
float EdgeFade(float r, float start) {
    return 1.0f - SmoothStep(start, 1.0f, r);
}

// Fixed-seed hash (splitmix64 finaliser) to a float in [0, 1).
float Hash01(uint64_t seed, uint64_t index) {
    uint64_t z = seed + 0x9E3779B97F4A7C15ull * (index + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

bool SizeIsValid(uint32_t size) {
    return size > 0 && size <= gfx::kMaxImageDimension;
}

// Calls shade(u, v) for every texel with u, v in [-1, 1] measured from the exact centre and
// stores the RGBA it returns. A one-texel picture stays black.
template <typename Shade>
gfx::ImageLevel RenderSquare(uint32_t size, Shade shade) {
    if (!SizeIsValid(size))
        return {};
    gfx::ImageLevel level = gfx::MakeLevel(gfx::PixelFormat::Rgba8, size, size);
    if (size == 1) {
        level.bytes[3] = 255;
        return level;
    }
    const double centre = (static_cast<double>(size) - 1.0) * 0.5;
    for (uint32_t y = 0; y < size; ++y) {
        const float v = static_cast<float>((y - centre) / centre);
        uint8_t* row = level.bytes.data() + static_cast<size_t>(y) * level.rowPitch;
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>((x - centre) / centre);
            const std::array<float, 4> rgba = shade(u, v);
            for (int c = 0; c < 4; ++c)
                row[x * 4 + c] = ToByte(rgba[c]);
        }
    }
    return level;
}

// A grey additive picture: intensity(u, v, r) faded out at the edge, alpha 255.
template <typename Intensity>
gfx::ImageLevel RenderGrey(uint32_t size, float fadeStart, Intensity intensity) {
    return RenderSquare(size, [&](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        const float g = intensity(u, v, r) * EdgeFade(r, fadeStart);
        return std::array<float, 4>{g, g, g, 1.0f};
    });
}

// ---- rays ----

struct RayStyle {
    int count;
    float minWidth, maxWidth;    // half-width at the root, in radius units
    float minLength, maxLength;  // in radius units
    float coreRadius;
    float coreGain;
    uint64_t seed;
};

struct Ray {
    float dirX, dirY, width, length, gain;
};

std::vector<Ray> LayOutRays(const RayStyle& style) {
    std::vector<Ray> rays;
    for (int i = 0; i < style.count; ++i) {
        const uint64_t k = static_cast<uint64_t>(i) * 5;
        // Stratified angles: even coverage without a regular look.
        const float angle = 2.0f * kPi * (i + 0.8f * Hash01(style.seed, k)) / style.count;
        // Squaring biases towards thin, short rays with a few long, wide ones.
        const float w = Hash01(style.seed, k + 1);
        const float l = Hash01(style.seed, k + 2);
        rays.push_back({std::cos(angle), std::sin(angle),
                        Lerp(style.minWidth, style.maxWidth, w * w),
                        Lerp(style.minLength, style.maxLength, l * l),
                        Lerp(0.45f, 1.0f, Hash01(style.seed, k + 3))});
    }
    return rays;
}

// Each ray is a tapering streak from the centre: the distance to its axis (or to the centre
// behind its root, so the root is round) against a width shrinking along the ray, times a
// smooth fade to 0 at its length.
float RayIntensity(const std::vector<Ray>& rays, const RayStyle& style, float u, float v, float r) {
    float sum = 0.0f;
    for (const Ray& ray : rays) {
        const float along = u * ray.dirX + v * ray.dirY;
        if (along >= ray.length)
            continue;
        const float across = along > 0.0f ? std::fabs(v * ray.dirX - u * ray.dirY) : r;
        const float t = std::max(0.0f, along) / ray.length;
        const float width = ray.width * (1.0f - 0.8f * t);
        const float fade = (1.0f - t) * std::sqrt(1.0f - t);
        sum += ray.gain * fade * Gaussian(across, width);
    }
    const float core =
        Gaussian(r, style.coreRadius) +
        0.25f / (1.0f + (r / (0.5f * style.coreRadius)) * (r / (0.5f * style.coreRadius)));
    return SoftClip(0.75f * sum + style.coreGain * core);
}

gfx::ImageLevel MakeRays(const RayStyle& style, uint32_t size) {
    const std::vector<Ray> rays = LayOutRays(style);
    return RenderGrey(
        size, 0.7f, [&](float u, float v, float r) { return RayIntensity(rays, style, u, v, r); });
}

// ---- starbursts ----

struct StarburstStyle {
    int spikes;             // 4..12
    float rotation;         // degrees
    float width;            // spike half-width at the root, radius units
    float length;           // radius units
    int extraSpikes;        // a second, fainter or longer set; 0 for none
    float extraTurn;        // its rotation against the main set, in main spike spacings
    float extraWidthScale;  // its width against the main set's
    float extraLength;
    float extraGain;
    float coreRadius;
    float ringRadius;  // 0 for none
    float ringGain;
};

// Ten visibly different bursts: spike count, width, length, core size, rotation and extras
// (secondary spikes between the main ones, every other spike drawn longer, faint rings).
constexpr StarburstStyle kStarbursts[10] = {
    {4, 0.0f, 0.030f, 0.95f, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.12f, 0.0f, 0.0f},
    {6, 15.0f, 0.020f, 0.80f, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.09f, 0.45f, 0.18f},
    {8, 0.0f, 0.016f, 0.92f, 8, 0.5f, 0.6f, 0.50f, 0.45f, 0.08f, 0.0f, 0.0f},
    {5, -90.0f, 0.040f, 0.70f, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.15f, 0.0f, 0.0f},
    {12, 7.5f, 0.010f, 0.88f, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.06f, 0.30f, 0.22f},
    {4, 45.0f, 0.055f, 0.55f, 4, 0.5f, 0.3f, 0.95f, 0.70f, 0.16f, 0.0f, 0.0f},
    {7, 0.0f, 0.018f, 0.95f, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.10f, 0.72f, 0.12f},
    {10, 0.0f, 0.014f, 0.60f, 5, 0.0f, 1.2f, 0.98f, 0.60f, 0.07f, 0.0f, 0.0f},
    {6, 30.0f, 0.065f, 0.85f, 6, 0.5f, 0.4f, 0.70f, 0.40f, 0.09f, 0.0f, 0.0f},
    {9, 10.0f, 0.012f, 0.98f, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.05f, 0.55f, 0.20f},
};

// Brightness at (u, v) of the nearest of `count` spikes starting at `rotation` radians: a
// gaussian across the spike whose width tapers along it, faded smoothly to 0 at its length.
float SpikeIntensity(float u, float v, float r, int count, float rotation, float width,
                     float length) {
    if (r >= length)
        return 0.0f;
    const float step = 2.0f * kPi / count;
    float angle = std::atan2(v, u) - rotation;
    angle -= step * std::floor(angle / step + 0.5f);  // to the nearest spike, in -step/2..step/2
    const float along = r * std::cos(angle);
    const float across = r * std::fabs(std::sin(angle));
    const float t = std::max(0.0f, along) / length;
    const float fade = (1.0f - t) * (1.0f - t) * (1.0f - t);
    return fade * Gaussian(across, width * (1.0f - 0.85f * t));
}

float StarburstIntensity(const StarburstStyle& s, float u, float v, float r) {
    const float rotation = s.rotation * kPi / 180.0f;
    float sum = SpikeIntensity(u, v, r, s.spikes, rotation, s.width, s.length);
    if (s.extraSpikes > 0) {
        const float turn = s.extraTurn * 2.0f * kPi / s.spikes;
        sum += s.extraGain * SpikeIntensity(u, v, r, s.extraSpikes, rotation + turn,
                                            s.extraWidthScale * s.width, s.extraLength);
    }
    if (s.ringRadius > 0.0f)
        sum += s.ringGain * Gaussian(r - s.ringRadius, 0.035f);
    const float coreScale = 0.4f * s.coreRadius;
    const float core =
        Gaussian(r, s.coreRadius) + 0.2f / (1.0f + (r / coreScale) * (r / coreScale));
    return SoftClip(0.85f * sum + core + 0.12f * Gaussian(r, 0.45f));
}

// ---- simple flare shapes (slots 0..5) ----

float FlareShape(int slot, float r) {
    switch (slot) {
        case 0:  // large soft glow: broad gaussian over a sharper inverse-square-like core
            return 0.7f * Gaussian(r, 0.42f) + 0.3f / (1.0f + (r / 0.12f) * (r / 0.12f));
        case 1:  // small soft spot
            return Gaussian(r, 0.22f);
        case 2:  // large flat disc with a soft edge
            return 0.8f * (1.0f - SmoothStep(0.68f, 0.9f, r));
        case 3:  // thin ring with a faint wash inside
            return Gaussian(r - 0.78f, 0.035f) + 0.05f * (1.0f - SmoothStep(0.5f, 0.8f, r));
        case 4:  // faint disc with a bright rim
            return 0.3f * (1.0f - SmoothStep(0.74f, 0.82f, r)) + 0.7f * Gaussian(r - 0.78f, 0.05f);
        case 5:  // broad ring with a dark centre
            return Gaussian(r - 0.58f, 0.2f) * SmoothStep(0.05f, 0.4f, r);
        default:
            return 0.0f;
    }
}

// ---- loading bar ----

// Signed distance to a rounded rectangle centred at the origin with half-extents (hx, hy).
float RoundedBoxDistance(float x, float y, float hx, float hy, float radius) {
    const float qx = std::fabs(x) - (hx - radius);
    const float qy = std::fabs(y) - (hy - radius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

}  // namespace

gfx::ImageLevel MakeHalo(uint32_t size) {
    return RenderSquare(size, [](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        // A bright inner glow, a wide soft skirt and a faint ring where the halo thins out.
        const float glow = 0.45f * Gaussian(r, 0.22f) + 0.4f * Gaussian(r, 0.5f) +
                           0.12f * Gaussian(r - 0.68f, 0.12f);
        const float alpha = Clamp01(glow) * (1.0f - SmoothStep(0.75f, 1.0f, r));
        // White at the heart, warming to amber outward.
        const float warm = SmoothStep(0.0f, 0.8f, r);
        return std::array<float, 4>{alpha * 1.0f, alpha * Lerp(0.97f, 0.78f, warm),
                                    alpha * Lerp(0.92f, 0.5f, warm), alpha};
    });
}

gfx::ImageLevel MakeLongRays(uint32_t size) {
    const RayStyle style{80, 0.005f, 0.012f, 0.4f, 1.0f, 0.06f, 0.9f, 0x51A7E2B1ull};
    return MakeRays(style, size);
}

gfx::ImageLevel MakeShortRays(uint32_t size) {
    const RayStyle style{14, 0.05f, 0.11f, 0.45f, 0.85f, 0.11f, 0.9f, 0x7D0C93F4ull};
    return MakeRays(style, size);
}

gfx::ImageLevel MakeSunDisc(uint32_t size) {
    return RenderGrey(size, 0.85f, [](float, float, float r) {
        constexpr float kDiscRadius = 0.55f;
        const float disc = 1.0f - SmoothStep(kDiscRadius - 0.08f, kDiscRadius + 0.06f, r);
        // Slight limb darkening keeps the disc from looking like a flat sticker.
        const float limb =
            0.88f + 0.12f * std::sqrt(Clamp01(1.0f - (r / kDiscRadius) * (r / kDiscRadius)));
        const float glow = 0.3f * Gaussian(r, 0.5f);
        return Clamp01(disc * limb + (1.0f - disc) * glow);
    });
}

gfx::ImageLevel MakeFlareElement(int slot, uint32_t size) {
    if (slot < 0 || slot >= kFlareElementCount)
        return {};
    if (slot >= kFirstStarburstSlot) {
        const StarburstStyle& style = kStarbursts[slot - kFirstStarburstSlot];
        return RenderGrey(size, 0.8f, [&](float u, float v, float r) {
            return StarburstIntensity(style, u, v, r);
        });
    }
    return RenderGrey(size, 0.9f, [slot](float, float, float r) { return FlareShape(slot, r); });
}

gfx::ImageLevel MakeLoadingBar(uint32_t width, uint32_t height) {
    if (!SizeIsValid(width) || !SizeIsValid(height))
        return {};
    gfx::ImageLevel level = gfx::MakeLevel(gfx::PixelFormat::Rgba8, width, height);
    const float pitch = static_cast<float>(width) / kLoadingSegmentCount;
    const float gap = std::max(1.0f, 0.07f * pitch);
    const float margin = std::max(1.0f, 0.15f * static_cast<float>(height));
    const float halfW = 0.5f * (pitch - gap);
    const float halfH = 0.5f * (static_cast<float>(height) - 2.0f * margin);
    const float radius = std::min(halfH, 0.45f * halfW) * 0.8f;
    const std::array<float, 3> ground = {0.03f, 0.035f, 0.055f};
    const std::array<float, 3> top = {0.72f, 0.88f, 1.0f};
    const std::array<float, 3> bottom = {0.18f, 0.42f, 0.78f};
    for (uint32_t y = 0; y < height; ++y) {
        const float py = static_cast<float>(y) + 0.5f - 0.5f * static_cast<float>(height);
        uint8_t* row = level.bytes.data() + static_cast<size_t>(y) * level.rowPitch;
        for (uint32_t x = 0; x < width; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const int segment = std::min(kLoadingSegmentCount - 1, static_cast<int>(px / pitch));
            const float cx = (segment + 0.5f) * pitch;
            const float d = RoundedBoxDistance(px - cx, py, halfW, halfH, radius);
            // One texel of anti-aliasing at the outline.
            const float inside = Clamp01(0.5f - d);
            // Vertical gradient, a bright bevel along the top edge and a darker one at the foot.
            const float t = Clamp01(0.5f + py / (2.0f * halfH));
            const float bevel = 0.35f * (1.0f - SmoothStep(0.0f, 2.0f, -d)) * (1.0f - t) -
                                0.25f * (1.0f - SmoothStep(0.0f, 2.0f, -d)) * t;
            // A faint glow around each segment keeps it readable over a dark splash.
            const float halo = 0.12f * std::exp(-std::max(0.0f, d) / 1.5f) * (1.0f - inside);
            for (int c = 0; c < 3; ++c) {
                const float fill = Lerp(top[c], bottom[c], t * t) + bevel;
                const float value = Lerp(ground[c], fill, inside) + halo * bottom[c];
                row[x * 4 + c] = ToByte(value);
            }
            row[x * 4 + 3] = 255;
        }
    }
    return level;
}

}  // namespace assets
