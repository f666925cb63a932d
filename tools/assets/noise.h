// Noise for the generated pictures: 3D gradient noise, fractal sums of it and domain warping,
// meant to be evaluated on the unit sphere so that maps wrap around in longitude and do not pinch
// at the poles.
//
// Units and ranges: positions are free 3D coordinates (a point on the unit sphere times a
// frequency); GradientNoise returns roughly -1..1 (zero at every integer lattice point), Fbm the
// same range scaled by the sum of its octave weights. Every function is a pure function of its
// arguments and the seed it was given, so results are identical on every run and from any thread.
//
// Lifecycle: a NoiseField is built once from a seed (a 256-entry permutation shuffled by a fixed
// generator) and then only read.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace assets {

struct Vec3f {
    float x, y, z;
};

inline Vec3f operator+(Vec3f a, Vec3f b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3f operator-(Vec3f a, Vec3f b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3f operator*(Vec3f a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline float Dot(Vec3f a, Vec3f b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3f Cross(Vec3f a, Vec3f b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Inline: the planet's traces call it hundreds of millions of times.
inline Vec3f Normalized(Vec3f v) {
    const float length = std::sqrt(Dot(v, v));
    if (length <= 0.0f)
        return {0.0f, 0.0f, 0.0f};
    return v * (1.0f / length);
}

// Hermite interpolation: 0 at and below edge0, 1 at and above edge1, smooth between.
inline float SmoothStep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A small deterministic generator (SplitMix64) for placing stars, storms and bands.
class SeededRandom {
  public:
    explicit SeededRandom(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    // Uniform in [0, 1).
    double Unit();
    // Uniform in [lo, hi).
    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }

  private:
    uint64_t state_;
};

class NoiseField {
  public:
    explicit NoiseField(uint64_t seed);

    // Gradient noise at p, about -1..1.
    float Gradient(Vec3f p) const;
    // Sum of `octaves` gradient noises, each at twice the frequency and `gain` times the weight
    // of the one before; the first has weight 1.
    float Fbm(Vec3f p, int octaves, float gain = 0.5f) const;
    // Three decorrelated Fbm values at p (offset copies of the field), for warping a position.
    Vec3f FbmVector(Vec3f p, int octaves, float gain = 0.5f) const;

    // Sparse round spots: about `density` of the cells of the unit lattice hold one spot each,
    // at a random place in the cell, its radius 0.15..0.6 of a cell (many small, few large),
    // lighter or darker at random
    // (-1..1 at its centre, a soft Gaussian edge, nothing from one spot beyond two radii). Some
    // are rings round a paler or darker core, as small storms look from above. Overlaps add, so
    // the sum can reach past -1..1 where spots crowd; 0 between them.
    float Spots(Vec3f p, float density) const;

  private:
    float Grad(int hash, float x, float y, float z) const;
    std::array<uint8_t, 512> perm_;
};

}  // namespace assets
