#include "tools/assets/noise.h"

#include <cmath>

namespace assets {

uint64_t SeededRandom::Next() {
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double SeededRandom::Unit() {
    return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

NoiseField::NoiseField(uint64_t seed) {
    SeededRandom random(seed);
    for (int i = 0; i < 256; ++i) {
        perm_[i] = static_cast<uint8_t>(i);
    }
    for (int i = 255; i > 0; --i) {
        int j = static_cast<int>(random.Next() % static_cast<uint64_t>(i + 1));
        std::swap(perm_[i], perm_[j]);
    }
    for (int i = 0; i < 256; ++i) {
        perm_[256 + i] = perm_[i];
    }
}

// One of twelve edge directions of a cube, picked by the low bits of the hash: the classic choice
// that keeps the noise free of axis-aligned streaks (four of the twelve are repeated to fill
// sixteen). Multiplying by 0 and +-1 is exact, so this gives the same numbers as adding and
// subtracting the coordinates directly, only faster.
constexpr float kEdges[16][3] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {0, -1, 1}, {-1, 1, 0}, {0, -1, -1}};

float NoiseField::Grad(int hash, float x, float y, float z) const {
    const float* g = kEdges[hash & 15];
    return g[0] * x + g[1] * y + g[2] * z;
}

static inline float Fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}
static inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

float NoiseField::Gradient(Vec3f p) const {
    float fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    int ix = static_cast<int>(fx) & 255, iy = static_cast<int>(fy) & 255,
        iz = static_cast<int>(fz) & 255;
    float x = p.x - fx, y = p.y - fy, z = p.z - fz;
    float u = Fade(x), v = Fade(y), w = Fade(z);
    int a = perm_[ix] + iy, aa = perm_[a] + iz, ab = perm_[a + 1] + iz;
    int b = perm_[ix + 1] + iy, ba = perm_[b] + iz, bb = perm_[b + 1] + iz;
    float x0 = Lerp(Grad(perm_[aa], x, y, z), Grad(perm_[ba], x - 1, y, z), u);
    float x1 = Lerp(Grad(perm_[ab], x, y - 1, z), Grad(perm_[bb], x - 1, y - 1, z), u);
    float x2 = Lerp(Grad(perm_[aa + 1], x, y, z - 1), Grad(perm_[ba + 1], x - 1, y, z - 1), u);
    float x3 =
        Lerp(Grad(perm_[ab + 1], x, y - 1, z - 1), Grad(perm_[bb + 1], x - 1, y - 1, z - 1), u);
    return Lerp(Lerp(x0, x1, v), Lerp(x2, x3, v), w);
}

float NoiseField::Fbm(Vec3f p, int octaves, float gain) const {
    float sum = 0.0f, weight = 1.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += weight * Gradient(p);
        // The odd scale factor keeps lattice points of successive octaves from lining up.
        p = p * 2.03f + Vec3f{17.1f, 5.3f, 11.7f};
        weight *= gain;
    }
    return sum;
}

Vec3f NoiseField::FbmVector(Vec3f p, int octaves, float gain) const {
    return {Fbm(p, octaves, gain), Fbm(p + Vec3f{31.4f, 47.2f, 12.9f}, octaves, gain),
            Fbm(p + Vec3f{73.1f, 19.8f, 55.3f}, octaves, gain)};
}

namespace {

// Independent uniform draws in [0, 1) for one lattice cell: a hash of its coordinates, the
// field's seed and the draw's number, mixed as SplitMix64 mixes its state.
float CellDraw(uint64_t seed, int x, int y, int z, uint32_t draw) {
    uint64_t h = seed ^ (static_cast<uint64_t>(static_cast<uint32_t>(x)) * 0x9E3779B97F4A7C15ull);
    h ^= static_cast<uint64_t>(static_cast<uint32_t>(y)) * 0xC2B2AE3D27D4EB4Full;
    h ^= static_cast<uint64_t>(static_cast<uint32_t>(z)) * 0x165667B19E3779F9ull;
    h += static_cast<uint64_t>(draw) * 0xD6E8FEB86659FD93ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
    return static_cast<float>(h >> 40) * (1.0f / 16777216.0f);
}

}  // namespace

float NoiseField::Spots(Vec3f p, float density) const {
    const int cx = static_cast<int>(std::floor(p.x)), cy = static_cast<int>(std::floor(p.y)),
              cz = static_cast<int>(std::floor(p.z));
    const uint64_t seed = (uint64_t{perm_[0]} << 16) ^ (uint64_t{perm_[1]} << 8) ^ perm_[2];
    float sum = 0.0f;
    // A spot reaches two radii, at most one cell, so only the neighbouring cells matter.
    for (int z = cz - 1; z <= cz + 1; ++z) {
        for (int y = cy - 1; y <= cy + 1; ++y) {
            for (int x = cx - 1; x <= cx + 1; ++x) {
                if (CellDraw(seed, x, y, z, 0) >= density)
                    continue;
                const Vec3f centre = {x + CellDraw(seed, x, y, z, 1),
                                      y + CellDraw(seed, x, y, z, 2),
                                      z + CellDraw(seed, x, y, z, 3)};
                const float size = CellDraw(seed, x, y, z, 4);
                const float radius = 0.15f + 0.45f * size * size;
                const Vec3f d = p - centre;
                const float r2 = Dot(d, d) / (radius * radius);
                if (r2 >= 4.0f)
                    continue;
                const float sign = CellDraw(seed, x, y, z, 5) < 0.5f ? -1.0f : 1.0f;
                const float strength = 0.4f + 0.6f * CellDraw(seed, x, y, z, 6);
                float shape = std::exp(-2.0f * r2);
                if (CellDraw(seed, x, y, z, 7) < 0.35f) {
                    // A ring at about the radius, its core the other way and fainter.
                    const float r = std::sqrt(r2);
                    shape = std::exp(-6.0f * (r - 0.9f) * (r - 0.9f)) - 0.6f * std::exp(-5.0f * r2);
                }
                sum += sign * strength * shape * (1.0f - 0.25f * r2);
            }
        }
    }
    return sum;
}

}  // namespace assets
