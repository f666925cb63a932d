#include "tools/assets/sky_map.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/assets/noise.h"
#include "tools/assets/parallel.h"
#include "tools/assets/planet_maps.h"

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Star {
    Vec3f direction;
    float flux;   // peak brightness
    float sigma;  // Gaussian width in radians
    float r, g, b;
};

void StarColor(SeededRandom& random, Star& star) {
    // Mostly white, some blue-white, some yellow, a few orange.
    double pick = random.Unit();
    if (pick < 0.45) {
        star.r = 1.0f, star.g = 1.0f, star.b = 1.0f;
    } else if (pick < 0.70) {
        star.r = 0.78f, star.g = 0.87f, star.b = 1.0f;
    } else if (pick < 0.92) {
        star.r = 1.0f, star.g = 0.93f, star.b = 0.78f;
    } else {
        star.r = 1.0f, star.g = 0.78f, star.b = 0.58f;
    }
}

std::vector<Star> PlaceStars(uint32_t width, uint32_t height) {
    double area = double(width) * height / (4096.0 * 2048.0);
    const float texel = static_cast<float>(2 * kPi / width);
    SeededRandom random(0x57A25u);
    std::vector<Star> stars;
    auto add = [&](double y, double phi, float flux, float sigmaTexels) {
        double c = std::sqrt(std::max(0.0, 1.0 - y * y));
        Star star{{static_cast<float>(c * std::cos(phi)), static_cast<float>(y),
                   static_cast<float>(c * std::sin(phi))},
                  flux,
                  sigmaTexels * texel,
                  1,
                  1,
                  1};
        StarColor(random, star);
        stars.push_back(star);
    };
    // Field stars, uniform on the sphere; brightness falls off steeply, so most are faint.
    uint32_t field = std::max<uint32_t>(200, static_cast<uint32_t>(26000 * area));
    for (uint32_t k = 0; k < field; ++k) {
        double y = random.Range(-1.0, 1.0), phi = random.Range(0.0, 2 * kPi);
        double x = random.Unit();
        float flux = static_cast<float>(0.05 + 0.95 * std::pow(x, 9.0));
        add(y, phi, flux, 0.55f + 0.5f * flux);
    }
    // A few bright ones with a wider glow.
    uint32_t bright = std::max<uint32_t>(8, static_cast<uint32_t>(70 * area));
    for (uint32_t k = 0; k < bright; ++k) {
        double y = random.Range(-1.0, 1.0), phi = random.Range(0.0, 2 * kPi);
        add(y, phi, static_cast<float>(random.Range(1.2, 2.2)), 1.1f);
    }
    // The band's own crowd of faint stars, thick towards its middle.
    uint32_t band = std::max<uint32_t>(200, static_cast<uint32_t>(30000 * area));
    for (uint32_t k = 0; k < band; ++k) {
        double a = random.Unit(), b = random.Unit();
        // Box-Muller: latitude spread of about 7 degrees.
        double g = std::sqrt(-2.0 * std::log(std::max(a, 1e-12))) * std::cos(2 * kPi * b);
        double y = std::sin(std::clamp(g * 7.0 * kPi / 180.0, -kPi / 2, kPi / 2));
        double phi = random.Range(0.0, 2 * kPi);
        float flux = static_cast<float>(0.04 + 0.4 * std::pow(random.Unit(), 6.0));
        add(y, phi, flux, 0.55f);
    }
    return stars;
}

void SplatStar(const Star& star, uint32_t width, uint32_t height, std::vector<float>& image) {
    const double reach = 3.5 * star.sigma;
    const double lat = std::asin(std::clamp(static_cast<double>(star.direction.y), -1.0, 1.0));
    double u = std::atan2(star.direction.z, star.direction.x) / (2 * kPi) - 0.25;
    u -= std::floor(u);
    int rowFirst =
        std::max(0, static_cast<int>(std::floor((kPi / 2 - lat - reach) / kPi * height)));
    int rowLast = std::min(static_cast<int>(height) - 1,
                           static_cast<int>(std::floor((kPi / 2 - lat + reach) / kPi * height)));
    const float inv = 1.0f / (2.0f * star.sigma * star.sigma);
    for (int j = rowFirst; j <= rowLast; ++j) {
        double rowLat = kPi / 2 - kPi * (j + 0.5) / height;
        double c = std::max(std::cos(rowLat), 1e-6);
        double halfSpan = reach / (2 * kPi * c);  // in u
        int span = halfSpan >= 0.5 ? static_cast<int>(width)
                                   : static_cast<int>(std::ceil(halfSpan * width)) * 2 + 1;
        span = std::min(span, static_cast<int>(width));
        int center = static_cast<int>(std::floor(u * width));
        int first = span == static_cast<int>(width) ? 0 : center - span / 2;
        for (int k = 0; k < span; ++k) {
            int i = ((first + k) % static_cast<int>(width) + static_cast<int>(width)) %
                    static_cast<int>(width);
            Vec3f d = MapDirection((i + 0.5) / width, (j + 0.5) / height);
            float angle2 = 2.0f * (1.0f - Dot(d, star.direction));
            float w = star.flux * std::exp(-angle2 * inv);
            if (w < 1e-4f) {
                continue;
            }
            float* out = &image[(size_t{static_cast<uint32_t>(j)} * width + i) * 3];
            out[0] += w * star.r;
            out[1] += w * star.g;
            out[2] += w * star.b;
        }
    }
}

}  // namespace

gfx::ImageLevel MakeSkyMap(uint32_t width, uint32_t height) {
    std::vector<float> image(size_t{width} * height * 3, 0.0f);
    const NoiseField clouds(0x6A1A5u);
    const NoiseField dust(0xD057u);
    const Vec3f core = MapDirection(0.5, 0.5);
    // The band: diffuse light, brightest in a bulge, cut by dark dust lanes.
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            for (uint32_t i = 0; i < width; ++i) {
                Vec3f p = MapDirection((i + 0.5) / width, (j + 0.5) / height);
                float lat = std::asin(std::clamp(p.y, -1.0f, 1.0f)) * 57.29578f;
                float* out = &image[(size_t{j} * width + i) * 3];
                out[0] = 0.006f, out[1] = 0.008f, out[2] = 0.016f;
                if (std::fabs(lat) > 45.0f) {
                    continue;
                }
                Vec3f q = clouds.FbmVector(p * 2.5f, 2);
                float wobble = lat + 4.0f * q.x;
                float spread = 9.0f * (1.0f + 0.3f * q.y);
                float band = std::exp(-(wobble * wobble) / (spread * spread));
                float halo = 0.45f * std::exp(-(lat * lat) / (24.0f * 24.0f));
                // Star clouds: soft lumps, and a fine grain of stars too faint to resolve.
                float lumps = 0.6f + 0.55f * clouds.Fbm(p * 6.0f + q, 4);
                float grain = 0.85f + 0.3f * clouds.Fbm(p * 48.0f + q * 3.0f, 2);
                float bulge = 1.0f + 1.5f * std::exp(-2.0f * (1.0f - Dot(p, core)) / 0.10f);
                float light = (band * std::max(0.0f, lumps) * grain + halo * 0.5f) * bulge;
                // Dust: one wandering rift along the middle plus thin filaments around it, all
                // with soft edges so that they read as lanes rather than holes.
                float lanes = dust.Fbm(p * 8.0f + q * 1.5f, 5);
                float rift = wobble - 2.2f * q.z - 0.8f;
                float riftWidth = 1.6f + 1.2f * std::max(0.0f, lanes + 0.3f);
                float lane = 0.75f * std::exp(-(rift * rift) / (riftWidth * riftWidth)) *
                             SmoothStep(-0.35f, 0.15f, lanes);
                float filaments = 1.0f - std::fabs(dust.Fbm(p * 14.0f + q * 2.0f, 3));
                lane = std::max(lane, 0.55f * SmoothStep(0.6f, 0.95f, filaments) *
                                          SmoothStep(0.0f, 0.4f, lanes) *
                                          std::exp(-(wobble * wobble) / 60.0f));
                light *= 1.0f - lane;
                light *= 0.23f;
                // Warm in the middle and in the bulge, bluer at the edges, with a few faint
                // rosy glows along the band.
                float warm = std::exp(-(wobble * wobble) / 40.0f) * (0.6f + 0.4f * (bulge - 1.0f));
                float rosy = SmoothStep(0.35f, 0.7f, clouds.Fbm(p * 11.0f + q * 2.0f, 2)) * band;
                out[0] += light * (0.78f + 0.28f * warm + 0.16f * rosy);
                out[1] += light * (0.82f + 0.10f * warm - 0.05f * rosy);
                out[2] += light * (1.00f - 0.25f * warm + 0.05f * rosy);
            }
        }
    });
    for (const Star& star : PlaceStars(width, height)) {
        SplatStar(star, width, height, image);
    }
    gfx::ImageLevel level = gfx::MakeLevel(gfx::PixelFormat::Rgba8, width, height);
    for (size_t k = 0; k < size_t{width} * height; ++k) {
        for (int c = 0; c < 3; ++c) {
            // A soft shoulder so that bright stars saturate gently.
            float v = image[k * 3 + c];
            v = v < 0.8f ? v : 0.8f + 0.2f * (1.0f - std::exp(-(v - 0.8f) * 5.0f));
            level.bytes[k * 4 + c] =
                static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        }
        level.bytes[k * 4 + 3] = 255;
    }
    return level;
}

}  // namespace assets
