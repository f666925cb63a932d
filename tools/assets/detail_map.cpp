#include "tools/assets/detail_map.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assets {

namespace {

constexpr uint64_t kDetailSeed = 0xDE7A11u;
constexpr double kPi = 3.14159265358979323846;

// A lattice hash (SplitMix64's finaliser) of a cell that wraps at the given periods.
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

// Octaves at twice the periods and half the weight each.
double PeriodicFbm(double x, double y, int periodsX, int periodsY, int octaves, uint64_t seed) {
    double sum = 0.0, weight = 1.0;
    for (int k = 0; k < octaves; ++k) {
        sum += weight * PeriodicNoise(x, y, periodsX << k, periodsY << k, seed + 977u * k);
        weight *= 0.5;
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

}  // namespace

gfx::ImageLevel MakeDetailMap(uint32_t size) {
    // Lattice periods per tile in units of the tile's size / 512, so the features keep their
    // size in texels at any tile size: filament cells 16 x 5 texels, grain cells 8 to 2 texels,
    // the warp's cells 32 texels.
    const int unit = static_cast<int>(std::max(size / 64u, 1u));  // 8 at 512
    const int warpPeriods = 2 * unit;
    const int filamentX = 4 * unit, filamentY = 12 * unit;
    const int grainPeriods = 8 * unit;

    std::vector<double> filaments(size_t{size} * size), grain(size_t{size} * size);
    for (uint32_t j = 0; j < size; ++j) {
        const double y = (j + 0.5) / size;
        for (uint32_t i = 0; i < size; ++i) {
            const double x = (i + 0.5) / size;
            const double wx = PeriodicFbm(x, y, warpPeriods, warpPeriods, 2, kDetailSeed + 1);
            const double wy = PeriodicFbm(x, y, warpPeriods, warpPeriods, 2, kDetailSeed + 2);
            const double px = x + 0.012 * wx, py = y + 0.012 * wy;
            // Ridges: thin bright lines where the noise crosses zero.
            double ridge = 0.0, weight = 1.0;
            for (int k = 0; k < 2; ++k) {
                const double n =
                    PeriodicNoise(px, py, filamentX << k, filamentY << k, kDetailSeed + 10 + k);
                ridge += weight * std::pow(1.0 - std::min(std::fabs(n), 1.0), 3.0);
                weight *= 0.5;
            }
            const size_t at = size_t{j} * size + i;
            filaments[at] = ridge;
            grain[at] = PeriodicFbm(px, py, grainPeriods, grainPeriods, 3, kDetailSeed + 20);
        }
    }
    Standardise(filaments);
    Standardise(grain);
    std::vector<double> field(filaments.size());
    for (size_t k = 0; k < field.size(); ++k)
        field[k] = 0.6 * filaments[k] + 0.5 * grain[k];
    Standardise(field);

    gfx::ImageLevel map = gfx::MakeLevel(gfx::PixelFormat::Rgba8, size, size);
    for (size_t k = 0; k < field.size(); ++k) {
        const auto grey =
            static_cast<uint8_t>(std::clamp(std::lround(127.5 + 40.0 * field[k]), 0L, 255L));
        uint8_t* out = &map.bytes[k * 4];
        out[0] = out[1] = out[2] = grey;
        out[3] = 255;
    }
    return map;
}

}  // namespace assets
