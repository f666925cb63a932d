#include "tools/assets/flow_map.h"

#include <algorithm>
#include <cmath>

#include "tools/assets/parallel.h"
#include "tools/assets/planet_maps.h"

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The moment the colour map shows: the end of every traced path.
constexpr float kMapMoment = 1.0f;
// The phase offsets: smooth noise a few tens of degrees across, spread over a whole period.
constexpr uint64_t kPhaseSeed = 0xF10A7u;
constexpr float kPhaseFrequency = 4.0f;

// A rate in units of the scale, stored with full scale at three times it.
uint8_t StoreRate(double rate) {
    return static_cast<uint8_t>(std::clamp(std::lround(128.0 + 127.0 / 3.0 * rate), 1L, 255L));
}

}  // namespace

float FlowMapScale(const PlanetFlow& flow) {
    float fastest = 0.0f;
    for (float lat = -80.0f; lat <= 80.0f; lat += 0.05f)
        fastest = std::max(fastest, std::fabs(flow.ZonalSpeed(lat)));
    return static_cast<float>(fastest / (2.0 * kPi));
}

gfx::ImageLevel BakeFlowMap(const PlanetFlow& flow, uint32_t width, uint32_t height) {
    gfx::ImageLevel map = gfx::MakeLevel(gfx::PixelFormat::Rgba8, width, height);
    const double scale = FlowMapScale(flow);
    const NoiseField phase(kPhaseSeed);
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            const double v = (j + 0.5) / height;
            // The map's own tangents: p moves by dp/du per unit u and dp/dv per unit v, so a
            // velocity's rates are its projections on them over their squared lengths.
            const double lat = kPi / 2 - kPi * v;
            const double c = std::cos(lat), s = std::sin(lat);
            for (uint32_t i = 0; i < width; ++i) {
                const double u = (i + 0.5) / width;
                const double phi = kPi / 2 + 2 * kPi * u;
                const Vec3f p = MapDirection(u, v);
                const Vec3f velocity = flow.Velocity(p, kMapMoment);
                const double alongU =
                    2 * kPi * c * (-std::sin(phi) * velocity.x + std::cos(phi) * velocity.z);
                const double alongV = kPi * (s * std::cos(phi) * velocity.x - c * velocity.y +
                                             s * std::sin(phi) * velocity.z);
                const double du = c > 1e-6 ? alongU / (4 * kPi * kPi * c * c) : 0.0;
                const double dv = alongV / (kPi * kPi);
                uint8_t* out = &map.bytes[(size_t{j} * width + i) * 4];
                out[0] = StoreRate(du / scale);
                out[1] = StoreRate(dv / scale);
                const float offset = 0.5f + 0.7f * phase.Gradient(p * kPhaseFrequency);
                out[2] = static_cast<uint8_t>(std::lround(255.0f * std::clamp(offset, 0.0f, 1.0f)));
                out[3] = 255;
            }
        }
    });
    return map;
}

}  // namespace assets
