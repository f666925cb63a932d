#include "tools/assets/planet_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/assets/cube_grid.h"
#include "tools/assets/flow_map.h"
#include "tools/assets/parallel.h"
#include "tools/assets/planet_flow.h"

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The velocity grid is the same for every map size, so a small map is a sample of the large one.
constexpr uint32_t kVelocityFace = 256;

// How each texel's history is gathered: `kTraceSteps` midpoint steps back through `kTraceTime`
// of the flow, the dye met on the way weighed by exp(-age / memory). A short memory keeps what
// lies at the texel crisp; the long tail brings in dye from far upstream, stretched into
// filaments by the shear it crossed.
constexpr int kTraceSteps = 32;
constexpr float kTraceTime = 0.7f;

// What a texel remembers, by latitude. In the tropics the clouds last for days and the jets draw
// them into filaments: a memory of 0.15 units and half the colour from the trace's far end.
// Poleward of 22 degrees (fully by 40) small convective cells and hazes form and clear within
// hours, so the dye there is mostly what formed lately (memory 0.05, far end 0.08): the
// mid-latitudes are mottled and spotted, as they look, not marbled by days of stirring, and the
// temperate jets' eddies do not wind the dye into trains of like scallops.
struct Memory {
    float memory, farShare;
};
Memory MemoryAt(Vec3f p) {
    const float high = SmoothStep(22.0f, 40.0f, static_cast<float>(std::fabs(LatitudeOf(p))));
    return {0.15f + (0.05f - 0.15f) * high, 0.5f + (0.08f - 0.5f) * high};
}

// A texel's history: the dye met on the way back, the most recent weighing most, and the dye at
// the far end of the trace, carried all the way unblurred, which the shear has stretched into
// the thinnest filaments.
struct History {
    Dye near, far;
};

History Gather(const PlanetFlow& flow, const CubeGrid<Dye>& sources, Vec3f p) {
    const float dt = kTraceTime / kTraceSteps;
    const float keep = std::exp(-dt / MemoryAt(p).memory);
    Dye near = sources.Sample(p);
    float total = 1.0f, weight = 1.0f;
    float t = 1.0f;
    // Midpoint steps, the half step predicted with the previous step's midpoint velocity (the
    // field is smooth over one step): second order for one velocity read per step.
    Vec3f slope = flow.Velocity(p, t);
    for (int s = 1; s <= kTraceSteps; ++s) {
        const Vec3f mid = Normalized(p - slope * (0.5f * dt));
        slope = flow.Velocity(mid, t - 0.5f * dt);
        p = Normalized(p - slope * dt);
        t -= dt;
        if (s == kTraceSteps)
            break;
        weight *= keep;
        near = near + sources.Sample(p) * weight;
        total += weight;
    }
    return {near * (1.0f / total), sources.Sample(p)};
}

// A separable binomial blur, along rows (wrapping at the seam) and then columns (clamped at the
// poles). `Taps` odd, summing to 1.
template <typename T, size_t Taps>
void Soften(std::vector<T>& field, uint32_t width, uint32_t height, const float (&taps)[Taps]) {
    constexpr int kHalf = static_cast<int>(Taps / 2);
    std::vector<T> rows(field.size());
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            const T* in = &field[size_t{j} * width];
            for (uint32_t i = 0; i < width; ++i) {
                T sum = in[i] * taps[kHalf];
                for (int k = 1; k <= kHalf; ++k)
                    sum =
                        sum + (in[(i + width - k) % width] + in[(i + k) % width]) * taps[kHalf + k];
                rows[size_t{j} * width + i] = sum;
            }
        }
    });
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            for (uint32_t i = 0; i < width; ++i) {
                auto at = [&](int row) {
                    row = std::clamp(row, 0, static_cast<int>(height) - 1);
                    return rows[size_t(row) * width + i];
                };
                T sum = at(static_cast<int>(j)) * taps[kHalf];
                for (int k = 1; k <= kHalf; ++k)
                    sum = sum + (at(static_cast<int>(j) - k) + at(static_cast<int>(j) + k)) *
                                    taps[kHalf + k];
                field[size_t{j} * width + i] = sum;
            }
        }
    });
}

// A box average of radius `half` texels along one row of `width` texels, wrapping at the seam:
// a window sliding one texel at a time, so its cost does not grow with the radius.
template <typename T>
void BoxAlongRow(const T* in, T* out, int width, int half) {
    half = std::min(half, (width - 1) / 2);
    const float scale = 1.0f / static_cast<float>(2 * half + 1);
    T sum = in[0];
    for (int k = 1; k <= half; ++k)
        sum = sum + in[k] + in[width - k];
    for (int i = 0; i < width; ++i) {
        out[i] = sum * scale;
        sum = sum + in[(i + half + 1) % width] + in[(i - half + width) % width] * -1.0f;
    }
}

// Texels of row j lie 1 / cos(latitude) times closer together than at the equator, so towards the
// poles neighbouring traces start almost at one point yet, in chaotic flow, end far apart: left
// alone they would speckle and, drawn round the pole, show as radial streaks. Each row is
// averaged over a window as wide as one equatorial texel (a box, wrapping round the row), so
// every texel stands for about the same area of cloud.
template <typename T>
void SoftenTowardPoles(std::vector<T>& field, uint32_t width, uint32_t height) {
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        std::vector<T> row(width);
        for (uint32_t j = first; j < end; ++j) {
            const double lat = kPi / 2 - kPi * (j + 0.5) / height;
            const double stretch = 1.0 / std::max(std::cos(lat), 1e-6);
            const int half = static_cast<int>(std::min(0.5 * (stretch - 1.0), 0.5 * (width - 1)));
            if (half < 1)
                continue;
            T* in = &field[size_t{j} * width];
            std::copy(in, in + width, row.begin());
            BoxAlongRow(row.data(), in, static_cast<int>(width), half);
        }
    });
}

// Over the high latitudes a haze high above the clouds veils them: from about 50 degrees toward
// the poles the detail fades into a soft veil, thicker in some longitudes than in others. The
// veil is the clouds averaged over about `kHazeReach` degrees on the sphere (two box passes each
// way, as wide east-west on the sphere at every latitude), laid over them by its thickness, up
// to 0.6 near the poles.
constexpr float kHazeReach = 0.9f;
constexpr double kHazeFrom = 30.0;  // degrees: no haze equatorward of this, whatever the noise
float HazeThickness(const NoiseField& noise, Vec3f p) {
    const float lat = static_cast<float>(std::fabs(LatitudeOf(p)));
    const float patchy = 7.0f * noise.Fbm(p * 3.0f + Vec3f{4.2f, 8.8f, 1.3f}, 2);
    return 0.6f * SmoothStep(51.0f, 76.0f, lat + patchy);
}

void VeilWithHaze(std::vector<Dye>& field, uint32_t width, uint32_t height) {
    const NoiseField noise(0x4A2Eu);
    const float rowsPerDegree = static_cast<float>(height) / 180.0f;
    const int halfNorth =
        std::max(1, static_cast<int>(std::lround(0.5f * kHazeReach * rowsPerDegree)));
    // The rows the veil can reach; the north-south passes read the clouds as they are beyond.
    auto hazy = [&](uint32_t j) {
        return std::fabs(90.0 - 180.0 * (j + 0.5) / height) > kHazeFrom;
    };
    std::vector<Dye> east(field.size()), pass(field.size());
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            if (!hazy(j))
                continue;
            const double lat = kPi / 2 - kPi * (j + 0.5) / height;
            const double perDegree = width / 360.0 / std::max(std::cos(lat), 1e-3);
            const int half = static_cast<int>(std::lround(0.5 * kHazeReach * perDegree));
            const size_t row = size_t{j} * width;
            BoxAlongRow(&field[row], &pass[row], static_cast<int>(width), std::max(1, half));
            BoxAlongRow(&pass[row], &east[row], static_cast<int>(width), std::max(1, half));
        }
    });
    auto column = [&](const std::vector<Dye>& in, std::vector<Dye>& out) {
        ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
            for (uint32_t j = first; j < end; ++j) {
                if (!hazy(j))
                    continue;
                for (uint32_t i = 0; i < width; ++i) {
                    Dye sum = {};
                    for (int k = -halfNorth; k <= halfNorth; ++k) {
                        const int row =
                            std::clamp(static_cast<int>(j) + k, 0, static_cast<int>(height) - 1);
                        sum = sum + (hazy(row) ? in[size_t(row) * width + i]
                                               : field[size_t(row) * width + i]);
                    }
                    out[size_t{j} * width + i] =
                        sum * (1.0f / static_cast<float>(2 * halfNorth + 1));
                }
            }
        });
    };
    column(east, pass);
    column(pass, east);
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            if (!hazy(j))
                continue;
            for (uint32_t i = 0; i < width; ++i) {
                const size_t k = size_t{j} * width + i;
                const float t =
                    HazeThickness(noise, MapDirection((i + 0.5) / width, (j + 0.5) / height));
                if (t > 0.0f)
                    field[k] = field[k] * (1.0f - t) + east[k] * t;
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

AtmosphereSettings PlanetWeatherSettings() {
    return AtmosphereSettings{};
}

bool PlanetWeather(const AtmosphereSettings& settings, const std::string& cachePath,
                   AtmosphereRecord& weather, bool& simulated, std::string& error) {
    const std::vector<VortexSeed> seeds = PlanetFlow().Seeds();
    const uint64_t key = AtmosphereKey(settings, JupiterJets(), seeds);
    simulated = false;
    if (!cachePath.empty()) {
        std::ifstream in(cachePath, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        std::string why;
        if (!bytes.empty() && LoadAtmosphere(bytes.data(), bytes.size(), key, weather, why))
            return true;
    }
    weather = SimulateAtmosphere(settings, JupiterJets(), seeds);
    simulated = true;
    if (cachePath.empty())
        return true;
    const std::vector<uint8_t> bytes = SaveAtmosphere(weather, key);
    const std::string partial = cachePath + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()))) {
            error = "cannot write " + partial;
            return false;
        }
    }
    // Whole or not at all: a build stopped halfway leaves no half record behind.
    if (std::rename(partial.c_str(), cachePath.c_str()) != 0) {
        error = "cannot replace " + cachePath;
        return false;
    }
    return true;
}

PlanetMaps MakePlanetMaps(uint32_t width, uint32_t height, const AtmosphereRecord& weather,
                          const MapTracing& tracing) {
    const uint32_t paths = std::max(1u, tracing.pathsPerAxis);
    const float share = 1.0f / static_cast<float>(paths * paths);
    PlanetMaps maps;
    maps.width = width;
    maps.height = height;
    maps.relief.assign(size_t{width} * height, 0.0f);
    maps.color = gfx::MakeLevel(gfx::PixelFormat::Rgba8, width, height);
    maps.normal = gfx::MakeLevel(gfx::PixelFormat::Rgba8, width, height);
    PlanetFlow flow;
    flow.SetWeather(weather, kVelocityFace);
    maps.flow = BakeFlowMap(flow, std::max(64u, width / 8), std::max(32u, height / 8));
    // The dye sources on a cube grid as fine as the map: a face spans a quarter of the equator.
    CubeGrid<Dye> sources;
    sources.Fill(std::max(8u, width / 4), [&](Vec3f p) { return flow.Source(p); });
    const size_t texels = size_t{width} * height;
    std::vector<Dye> near(texels), far(texels);
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            for (uint32_t i = 0; i < width; ++i) {
                Dye nearSum = {}, farSum = {};
                for (uint32_t b = 0; b < paths; ++b) {
                    for (uint32_t a = 0; a < paths; ++a) {
                        const History history =
                            Gather(flow, sources,
                                   MapDirection((i + (a + 0.5) / paths) / width,
                                                (j + (b + 0.5) / paths) / height));
                        nearSum = nearSum + history.near;
                        farSum = farSum + history.far;
                    }
                }
                near[size_t{j} * width + i] = nearSum * share;
                far[size_t{j} * width + i] = farSum * share;
            }
        }
    });
    SoftenTowardPoles(near, width, height);
    SoftenTowardPoles(far, width, height);
    // Where the flow is chaotic, neighbouring texels come from far apart and their far ends
    // would speckle; a touch of blur on that part only keeps the filaments and drops the
    // speckle.
    const float side = tracing.farBlurSide;
    Soften(far, width, height, {side, 1.0f - 2.0f * side, side});
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            for (uint32_t i = 0; i < width; ++i) {
                const size_t k = size_t{j} * width + i;
                const Vec3f at = MapDirection((i + 0.5) / width, (j + 0.5) / height);
                const float farShare = MemoryAt(at).farShare;
                near[k] = flow.Overlay(at, near[k] * (1.0f - farShare) + far[k] * farShare);
            }
        }
    });
    VeilWithHaze(near, width, height);
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            for (uint32_t i = 0; i < width; ++i) {
                const size_t k = size_t{j} * width + i;
                const Dye& dye = near[k];
                uint8_t* out = &maps.color.bytes[k * 4];
                out[0] = ToByte(dye.colour.r);
                out[1] = ToByte(dye.colour.g);
                out[2] = ToByte(dye.colour.b);
                out[3] = ToByte(dye.cloud * 0.9f);
                maps.relief[k] = dye.relief;
            }
        }
    });
    Soften(maps.relief, width, height, {1.0f / 16, 4.0f / 16, 6.0f / 16, 4.0f / 16, 1.0f / 16});
    // Normals from the finished height field: distances on the unit sphere per texel step.
    const float strength = 0.0025f;
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            double lat = kPi / 2 - kPi * (j + 0.5) / height;
            // East differences span at least the north step, so rows near a pole, whose
            // texels crowd together, do not turn rounding into steep slopes.
            const uint32_t reach = static_cast<uint32_t>(
                std::clamp(std::lround(1.0 / std::max(std::cos(lat), 1e-6)), 1l, long{width / 4}));
            float eastStep =
                static_cast<float>(2 * kPi * std::max(std::cos(lat), 1e-6) * reach / width);
            float northStep = static_cast<float>(kPi / height);
            uint32_t up = j == 0 ? 0 : j - 1, down = j + 1 == height ? j : j + 1;
            const float* row = &maps.relief[size_t{j} * width];
            for (uint32_t i = 0; i < width; ++i) {
                uint32_t left = (i + width - reach) % width, right = (i + reach) % width;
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
