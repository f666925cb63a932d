#include "tools/assets/planet_maps.h"

#include <algorithm>
#include <cmath>

#include "tools/assets/parallel.h"
#include "tools/assets/planet_flow.h"

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Midpoint steps of each trace back through the flow, and the velocity grid's width: the same
// flow for every map size.
constexpr int kTraceSteps = 16;
constexpr uint32_t kFlowGridWidth = 256;

// A binomial 1-4-6-4-1 blur along rows (wrapping at the seam) and then columns (clamped at the
// poles): it takes the texel-scale roughness out of the height field so that the normal map
// shows relief, not aliasing.
void SoftenRelief(std::vector<float>& relief, uint32_t width, uint32_t height) {
    const float taps[5] = {1.0f / 16, 4.0f / 16, 6.0f / 16, 4.0f / 16, 1.0f / 16};
    std::vector<float> rows(relief.size());
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            const float* in = &relief[size_t{j} * width];
            for (uint32_t i = 0; i < width; ++i) {
                float sum = 0.0f;
                for (int k = -2; k <= 2; ++k) {
                    sum += taps[k + 2] * in[(i + width + k) % width];
                }
                rows[size_t{j} * width + i] = sum;
            }
        }
    });
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            for (uint32_t i = 0; i < width; ++i) {
                float sum = 0.0f;
                for (int k = -2; k <= 2; ++k) {
                    int row = std::clamp(static_cast<int>(j) + k, 0, static_cast<int>(height) - 1);
                    sum += taps[k + 2] * rows[size_t(row) * width + i];
                }
                relief[size_t{j} * width + i] = sum;
            }
        }
    });
}

uint8_t ToByte(float value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

Vec3f MapDirection(double u, double v) {
    double phi = kPi / 2 + 2 * kPi * u;
    double lat = kPi / 2 - kPi * v;
    double c = std::cos(lat);
    return {static_cast<float>(c * std::cos(phi)), static_cast<float>(std::sin(lat)),
            static_cast<float>(c * std::sin(phi))};
}

PlanetMaps MakePlanetMaps(uint32_t width, uint32_t height) {
    PlanetMaps maps;
    maps.width = width;
    maps.height = height;
    maps.relief.assign(size_t{width} * height, 0.0f);
    maps.color = gfx::MakeLevel(gfx::PixelFormat::Rgba8, width, height);
    maps.normal = gfx::MakeLevel(gfx::PixelFormat::Rgba8, width, height);
    const PlanetFlow flow(kFlowGridWidth);
    // The flow is traced back from a grid of half the map's size; each texel's source point is
    // interpolated from the four around it (on the sphere) and its dye evaluated there, so the
    // dye keeps the full resolution.
    const uint32_t traceWidth = std::max(8u, width / 2), traceHeight = std::max(4u, height / 2);
    std::vector<Vec3f> sources(size_t{traceWidth} * traceHeight);
    ForEachRowRange(traceHeight, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j)
            for (uint32_t i = 0; i < traceWidth; ++i)
                sources[size_t{j} * traceWidth + i] = flow.TraceBack(
                    MapDirection((i + 0.5) / traceWidth, (j + 0.5) / traceHeight), kTraceSteps);
    });
    auto sourceOf = [&](uint32_t i, uint32_t j) {
        const float fx = (i + 0.5f) * traceWidth / width - 0.5f;
        const float fy = std::clamp((j + 0.5f) * traceHeight / height - 0.5f, 0.0f,
                                    static_cast<float>(traceHeight - 1));
        const int x0f = static_cast<int>(std::floor(fx));
        const float wx = fx - x0f;
        const uint32_t x0 = (x0f + traceWidth) % traceWidth, x1 = (x0 + 1) % traceWidth;
        const uint32_t y0 = static_cast<uint32_t>(fy);
        const uint32_t y1 = std::min(y0 + 1, traceHeight - 1);
        const float wy = fy - y0;
        auto at = [&](uint32_t x, uint32_t y) { return sources[size_t{y} * traceWidth + x]; };
        return Normalized(at(x0, y0) * ((1 - wx) * (1 - wy)) + at(x1, y0) * (wx * (1 - wy)) +
                          at(x0, y1) * ((1 - wx) * wy) + at(x1, y1) * (wx * wy));
    };
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            for (uint32_t i = 0; i < width; ++i) {
                const Vec3f p = MapDirection((i + 0.5) / width, (j + 0.5) / height);
                const Dye dye = flow.InitialDye(sourceOf(i, j));
                Rgb tint;
                float tintWeight = 0.0f;
                const float feature = flow.FeatureWeight(p, &tint, &tintWeight);
                // A storm takes its colour from the dye wound into it, with a mild tint only.
                const float w = 0.5f * tintWeight;
                const Rgb colour = {dye.colour.r + (tint.r - dye.colour.r) * w,
                                    dye.colour.g + (tint.g - dye.colour.g) * w,
                                    dye.colour.b + (tint.b - dye.colour.b) * w};
                uint8_t* out = &maps.color.bytes[(size_t{j} * width + i) * 4];
                out[0] = ToByte(colour.r);
                out[1] = ToByte(colour.g);
                out[2] = ToByte(colour.b);
                // No cloud over a storm: the four shifted layers would copy it round the planet.
                out[3] = ToByte(dye.cloud * (1.0f - feature) * 0.9f);
                maps.relief[size_t{j} * width + i] = dye.relief;
            }
        }
    });
    SoftenRelief(maps.relief, width, height);
    // Normals from the finished height field: distances on the unit sphere per texel step.
    const float strength = 0.0025f;
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            double lat = kPi / 2 - kPi * (j + 0.5) / height;
            float eastStep = static_cast<float>(2 * kPi * std::max(std::cos(lat), 1e-3) / width);
            float northStep = static_cast<float>(kPi / height);
            uint32_t up = j == 0 ? 0 : j - 1, down = j + 1 == height ? j : j + 1;
            const float* row = &maps.relief[size_t{j} * width];
            for (uint32_t i = 0; i < width; ++i) {
                uint32_t left = i == 0 ? width - 1 : i - 1, right = i + 1 == width ? 0 : i + 1;
                float dEast = (row[right] - row[left]) / (2.0f * eastStep);
                // Row `up` is further north.
                float dNorth =
                    (maps.relief[size_t{up} * width + i] - maps.relief[size_t{down} * width + i]) /
                    (static_cast<float>(down - up) * northStep);
                Vec3f n = Normalized({-strength * dEast, -strength * dNorth, 1.0f});
                uint8_t* out = &maps.normal.bytes[(size_t{j} * width + i) * 4];
                out[0] = ToByte((n.x + 1.0f) * 0.5f);
                out[1] = ToByte((n.y + 1.0f) * 0.5f);
                out[2] = ToByte((n.z + 1.0f) * 0.5f);
                out[3] = 255;
            }
        }
    });
    return maps;
}

}  // namespace assets
