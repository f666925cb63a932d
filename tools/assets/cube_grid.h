// Values on the sphere stored on the six faces of a cube, read back with bilinear filtering.
//
// A field that is expensive to evaluate (a velocity, a dye source) is filled once at the nodes
// and then read millions of times: a cube map needs no trigonometry to find a node and has no
// pole, so nothing pinches or swirls there. Each face holds n x n nodes spread evenly over its
// face coordinates -1..1, plus one more ring of nodes just beyond the face, filled from the same
// field, so a read near an edge interpolates real values and the faces meet without a seam.
//
// Directions need not be unit length (only their direction is read). T is any value with
// T + T and T * float. Lifecycle: Fill once, then Sample from any number of threads.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/assets/noise.h"
#include "tools/assets/parallel.h"

namespace assets {

template <typename T>
class CubeGrid {
  public:
    // Fills n x n nodes per face (n >= 2) with field(direction), rows on several threads.
    template <typename Field>
    void Fill(uint32_t n, Field field) {
        n_ = n;
        stride_ = n + 2;
        nodes_.assign(size_t{6} * stride_ * stride_, T{});
        ForEachRowRange(6 * stride_, [&](uint32_t first, uint32_t end) {
            for (uint32_t row = first; row < end; ++row) {
                const uint32_t face = row / stride_, j = row % stride_;
                for (uint32_t i = 0; i < stride_; ++i)
                    nodes_[size_t{row} * stride_ + i] =
                        field(Normalized(FacePoint(face, Coordinate(i), Coordinate(j))));
            }
        });
    }

    T Sample(Vec3f p) const {
        return Sample(p, [](const T& node) { return node; });
    }

    // The bilinear blend of pick(node) over the four nodes around p: reads only the part of a
    // node that is wanted (one time step of several, say).
    template <typename Pick>
    auto Sample(Vec3f p, Pick pick) const {
        const float ax = std::fabs(p.x), ay = std::fabs(p.y), az = std::fabs(p.z);
        uint32_t face;
        float s, t;
        if (ax >= ay && ax >= az) {
            face = p.x >= 0.0f ? 0 : 1;
            s = p.y / ax, t = p.z / ax;
        } else if (ay >= az) {
            face = p.y >= 0.0f ? 2 : 3;
            s = p.z / ay, t = p.x / ay;
        } else {
            face = p.z >= 0.0f ? 4 : 5;
            s = p.x / az, t = p.y / az;
        }
        // Node k sits at face coordinate -1 + (k - 0.5) * 2 / n; the ring makes k = 0 and n + 1.
        const float half = 0.5f * static_cast<float>(n_);
        const float fx = (s + 1.0f) * half + 0.5f, fy = (t + 1.0f) * half + 0.5f;
        uint32_t x0 = static_cast<uint32_t>(fx), y0 = static_cast<uint32_t>(fy);
        if (x0 > n_)
            x0 = n_;
        if (y0 > n_)
            y0 = n_;
        const float wx = fx - static_cast<float>(x0), wy = fy - static_cast<float>(y0);
        const T* row = &nodes_[(size_t{face} * stride_ + y0) * stride_ + x0];
        return (pick(row[0]) * (1.0f - wx) + pick(row[1]) * wx) * (1.0f - wy) +
               (pick(row[stride_]) * (1.0f - wx) + pick(row[stride_ + 1]) * wx) * wy;
    }

  private:
    float Coordinate(uint32_t k) const {
        return -1.0f + (static_cast<float>(k) - 0.5f) * 2.0f / static_cast<float>(n_);
    }
    // The point of face `face` at face coordinates (s, t), as Sample reads them back.
    static Vec3f FacePoint(uint32_t face, float s, float t) {
        const float sign = (face & 1) ? -1.0f : 1.0f;
        switch (face / 2) {
            case 0:
                return {sign, s, t};
            case 1:
                return {t, sign, s};
            default:
                return {s, t, sign};
        }
    }

    uint32_t n_ = 0, stride_ = 0;
    std::vector<T> nodes_;
};

}  // namespace assets
