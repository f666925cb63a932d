#include "tools/assets/detail_map.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/assets/parallel.h"

namespace assets {

namespace {

constexpr uint64_t kDetailSeed = 0xDE7A11u;
constexpr double kPi = 3.14159265358979323846;

// Lattice cells of the stream function per tile: 16 x 32, so a cell is 8 x 4 texels of the
// full-size colour map (the tile covers 128 x 128 of them).
constexpr int kCellsX = 16, kCellsY = 32;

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

uint8_t Store(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(127.5 + 40.0 * v), 0L, 255L));
}

}  // namespace

gfx::ImageLevel MakeDetailMap(uint32_t size) {
    // The warp is the curl of the stream function: (d psi / dy, -d psi / dx), by central
    // differences a quarter texel wide. A curl has no divergence, so it swirls the map's edges
    // without gathering or spreading its colours anywhere.
    std::vector<double> warpX(size_t{size} * size), warpY(warpX.size());
    ForEachRowRange(size, [&](uint32_t first, uint32_t end) {
        const double h = 0.25 / size;
        auto psi = [](double x, double y) {
            return PeriodicNoise(x, y, kCellsX, kCellsY, kDetailSeed);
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
    for (size_t k = 0; k < warpX.size(); ++k) {
        uint8_t* out = &map.bytes[k * 4];
        out[0] = Store(warpX[k]);
        out[1] = Store(warpY[k]);
        out[2] = 128;
        out[3] = 255;
    }
    return map;
}

}  // namespace assets
