#include "tools/assets/detail_map.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/assets/parallel.h"

namespace assets {

namespace {

constexpr uint64_t kDetailSeed = 0xDE7A11u;
constexpr double kPi = 3.14159265358979323846;

// A lattice hash (SplitMix64's finaliser) of a cell.
uint64_t Hash(int64_t i, int64_t j, uint64_t seed) {
    uint64_t z = seed + 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(i) +
                 0xC2B2AE3D27D4EB4Full * static_cast<uint64_t>(j);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// 2D gradient noise over the unit tile with periodsX x periodsY lattice cells, so it wraps at
// the tile's edges; about -1..1.
double PeriodicNoise(double x, double y, int periodsX, int periodsY, uint64_t seed) {
    const double fx = x * periodsX, fy = y * periodsY;
    const double cx = std::floor(fx), cy = std::floor(fy);
    const double dx = fx - cx, dy = fy - cy;
    auto corner = [&](int ox, int oy) {
        const int64_t i = ((static_cast<int64_t>(cx) + ox) % periodsX + periodsX) % periodsX;
        const int64_t j = ((static_cast<int64_t>(cy) + oy) % periodsY + periodsY) % periodsY;
        const double angle = 2.0 * kPi * static_cast<double>(Hash(i, j, seed) >> 11) * 0x1.0p-53;
        return std::cos(angle) * (dx - ox) + std::sin(angle) * (dy - oy);
    };
    auto fade = [](double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); };
    const double sx = fade(dx), sy = fade(dy);
    const double bottom = corner(0, 0) + sx * (corner(1, 0) - corner(0, 0));
    const double top = corner(0, 1) + sx * (corner(1, 1) - corner(0, 1));
    return 1.4 * (bottom + sy * (top - bottom));
}

// Octaves at twice the periods and `gain` times the weight each.
double PeriodicFbm(double x, double y, int periodsX, int periodsY, int octaves, double gain,
                   uint64_t seed) {
    double sum = 0.0, weight = 1.0;
    for (int k = 0; k < octaves; ++k) {
        sum += weight * PeriodicNoise(x, y, periodsX << k, periodsY << k, seed + 977u * k);
        weight *= gain;
    }
    return sum;
}

void Standardise(std::vector<double>& field) {
    double mean = 0.0;
    for (double v : field)
        mean += v;
    mean /= static_cast<double>(field.size());
    double variance = 0.0;
    for (double v : field)
        variance += (v - mean) * (v - mean);
    const double scale = 1.0 / std::sqrt(std::max(variance / field.size(), 1e-12));
    for (double& v : field)
        v = (v - mean) * scale;
}

struct Flow2 {
    double x, y;
};

// A velocity field sampled at the tile's texel corners, read back bilinearly with wrapping.
class VelocityGrid {
  public:
    template <typename Field>
    VelocityGrid(uint32_t size, Field field) : size_(size), v_(size_t{size} * size) {
        ForEachRowRange(size, [&](uint32_t first, uint32_t end) {
            for (uint32_t j = first; j < end; ++j)
                for (uint32_t i = 0; i < size; ++i)
                    v_[size_t{j} * size + i] =
                        field(static_cast<double>(i) / size, static_cast<double>(j) / size);
        });
    }

    Flow2 At(double x, double y) const {
        const double fx = (x - std::floor(x)) * size_, fy = (y - std::floor(y)) * size_;
        const auto i0 = static_cast<uint32_t>(fx) % size_, j0 = static_cast<uint32_t>(fy) % size_;
        const uint32_t i1 = (i0 + 1) % size_, j1 = (j0 + 1) % size_;
        const double sx = fx - std::floor(fx), sy = fy - std::floor(fy);
        auto mix = [&](const Flow2& a, const Flow2& b, double t) {
            return Flow2{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        };
        return mix(mix(Get(i0, j0), Get(i1, j0), sx), mix(Get(i0, j1), Get(i1, j1), sx), sy);
    }

  private:
    const Flow2& Get(uint32_t i, uint32_t j) const { return v_[size_t{j} * size_ + i]; }
    uint32_t size_;
    std::vector<Flow2> v_;
};

}  // namespace

gfx::ImageLevel MakeDetailMap(uint32_t size) {
    // Lattice periods per tile in units of the tile's size / 64, so the features keep their
    // size in texels at any tile size.
    const int unit = static_cast<int>(std::max(size / 64u, 1u));  // 16 at 1024
    const int shearPeriods = 8 * unit;  // jets and lanes about 8 texels apart
    const int eddyPeriods = 4 * unit;   // eddies of about 16 texels
    const int dyePeriodsX = 8 * unit, dyePeriodsY = 16 * unit;  // mottling of 8 x 4 texels
    // Speeds in texels per unit time, the strongest jets' and the eddies'.
    const double shearSpeed = 30.0 / size, eddySpeed = 13.0 / size;
    constexpr int kSteps = 12;                                   // over one unit of time
    constexpr double kMemory = 0.85;  // weight of each step's dye against the one after it

    // The velocity: zonal jets of random strength along y, and eddies from the curl of a
    // stream function; both periodic over the tile, so the traced paths wrap with it.
    const double eddyScale = eddySpeed / (eddyPeriods * 2 * kPi);
    const VelocityGrid velocity(size, [&](double x, double y) {
        const double h = 0.25 / size;
        auto psi = [&](double px, double py) {
            return PeriodicFbm(px, py, eddyPeriods, eddyPeriods, 2, 0.5, kDetailSeed + 1);
        };
        const double dpsiDx = (psi(x + h, y) - psi(x - h, y)) / (2 * h);
        const double dpsiDy = (psi(x, y + h) - psi(x, y - h)) / (2 * h);
        const double jet = PeriodicFbm(0.37, y, 1, shearPeriods, 2, 0.5, kDetailSeed + 5);
        return Flow2{shearSpeed * jet + eddyScale * dpsiDy, -eddyScale * dpsiDx};
    });

    // Each texel gathers the mottled dye along its path traced back through the flow, the most
    // recent weighing most: the shear draws the mottling out into filaments along x, the eddies
    // curl it.
    std::vector<double> field(size_t{size} * size);
    ForEachRowRange(size, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            for (uint32_t i = 0; i < size; ++i) {
                double x = (i + 0.5) / size, y = (j + 0.5) / size;
                double sum = 0.0, weights = 0.0, weight = 1.0;
                for (int k = 0; k < kSteps; ++k) {
                    sum += weight * PeriodicFbm(x, y, dyePeriodsX, dyePeriodsY, 2, 0.6,
                                                kDetailSeed + 20);
                    weights += weight;
                    weight *= kMemory;
                    const Flow2 v = velocity.At(x, y);
                    const Flow2 mid = velocity.At(x - 0.5 * v.x / kSteps, y - 0.5 * v.y / kSteps);
                    x -= mid.x / kSteps;
                    y -= mid.y / kSteps;
                }
                field[size_t{j} * size + i] = sum / weights;
            }
        }
    });
    Standardise(field);

    // The warp: the curl of a smooth stream function with cells of 64 x 32 texels and a faint
    // finer octave (the curl weighs each octave by its frequency, so a third of the first one's
    // weight gives two thirds of its swirl), so it turns the map's edges into small eddies
    // rather than pushing them sideways all one way.
    std::vector<double> warpX(field.size()), warpY(field.size());
    ForEachRowRange(size, [&](uint32_t first, uint32_t end) {
        const double h = 0.25 / size;
        auto psi = [&](double px, double py) {
            return PeriodicFbm(px, py, unit, 2 * unit, 1, 0.3, kDetailSeed + 40);
        };
        for (uint32_t j = first; j < end; ++j) {
            for (uint32_t i = 0; i < size; ++i) {
                const double x = (i + 0.5) / size, y = (j + 0.5) / size;
                const size_t at = size_t{j} * size + i;
                warpX[at] = psi(x, y + h) - psi(x, y - h);
                warpY[at] = psi(x - h, y) - psi(x + h, y);
            }
        }
    });
    Standardise(warpX);
    Standardise(warpY);

    gfx::ImageLevel map = gfx::MakeLevel(gfx::PixelFormat::Rgba8, size, size);
    auto store = [](double v) {
        return static_cast<uint8_t>(std::clamp(std::lround(127.5 + 40.0 * v), 0L, 255L));
    };
    for (size_t k = 0; k < field.size(); ++k) {
        uint8_t* out = &map.bytes[k * 4];
        out[0] = store(warpX[k]);
        out[1] = store(warpY[k]);
        out[2] = store(field[k]);
        out[3] = 255;
    }
    return map;
}

}  // namespace assets
