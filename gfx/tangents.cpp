/*
 * Computes per-vertex tangents for interleaved records and for separate mesh arrays. Both entry
 * points validate first, then run SumFaceTangents with a small reader that fetches a vertex's
 * position and texture coordinate, and finally turn each sum into a unit tangent with Orthonormal.
 * Sums live in their own array, so results are written only after all triangles have been read.
 */
#include "gfx/tangents.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

Vector3 Sub(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 Scale(const Vector3& a, float s) {
    return Vector3{a.x * s, a.y * s, a.z * s};
}

void AddTo(Vector3& a, const Vector3& b) {
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
}

// A coordinate difference on a texture that repeats every 1, the shortest way round when wrapping.
float Difference(float to, float from, bool wrap) {
    const float d = to - from;
    // Leaves a value from -0.5 to 0.5: 0.95 rounds to 1 and becomes -0.05.
    return wrap ? d - std::round(d) : d;
}

// Angle between the edges from `at` to `a` and to `b`; 0 for a degenerate corner.
float CornerAngle(const Vector3& at, const Vector3& a, const Vector3& b) {
    const float c = Vec3Dot(Vec3Normalize(Sub(a, at)), Vec3Normalize(Sub(b, at)));
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
    // return NaN.
    return std::acos(std::clamp(c, -1.0f, 1.0f));
}

// Unit direction of increasing u over the triangle, or zero when its (u, v) mapping is singular.
Vector3 FaceTangent(const Vector3 p[3], const TexCoord t[3], bool wrap) {
    const Vector3 e1 = Sub(p[1], p[0]);
    const Vector3 e2 = Sub(p[2], p[0]);
    const float du1 = Difference(t[1].u, t[0].u, wrap);
    const float dv1 = Difference(t[1].v, t[0].v, wrap);
    const float du2 = Difference(t[2].u, t[0].u, wrap);
    const float dv2 = Difference(t[2].v, t[0].v, wrap);
    const float det = du1 * dv2 - du2 * dv1;
    // Written as a negated comparison so that a NaN determinant is also rejected.
    if (!(std::fabs(det) > 1e-20f)) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    // dP/du = (e1 * dv2 - e2 * dv1) / det; only its direction is kept.
    const Vector3 dpdu = Sub(Scale(e1, dv2), Scale(e2, dv1));
    // Normalising discards the length, so the sign of det is enough and no division by a tiny
    // value is needed. With (u, v) of (0,0), (-1,0), (0,1), det is -1 and the result is the
    // reverse of e1, as u falls along that edge.
    return Vec3Normalize(Scale(dpdu, det > 0.0f ? 1.0f : -1.0f));
}

// Some unit vector perpendicular to `n` (any unit vector when `n` is zero).
Vector3 AnyPerpendicular(const Vector3& n) {
    // Picks an axis that is not close to parallel with n. For unit n with |n.x| below 0.9, the
    // part of the x axis left after projection is at least about 0.43 long.
    const Vector3 axis =
        std::fabs(n.x) < 0.9f ? Vector3{1.0f, 0.0f, 0.0f} : Vector3{0.0f, 1.0f, 0.0f};
    const Vector3 t = Vec3Normalize(Sub(axis, Scale(n, Vec3Dot(n, axis))));
    return Vec3Length(t) > 0.0f ? t : axis;
}

Vector3 Orthonormal(const Vector3& sum, const Vector3& normal) {
    const Vector3 n = Vec3Normalize(normal);
    // Removes the part of the sum along the normal: for n = (0,0,1), a sum of (3,0,4) becomes
    // (3,0,0) and then (1,0,0).
    const Vector3 t = Vec3Normalize(Sub(sum, Scale(n, Vec3Dot(n, sum))));
    if (Vec3Length(t) > 0.5f && std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z)) {
        return t;
    }
    return AnyPerpendicular(n);
}

// Reads and writes through byte offsets: vertex records need not be float-aligned.
template <typename T>
T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Accumulates angle-weighted face tangents; `get` gives (position, texcoord) of a vertex.
template <typename Get>
std::vector<Vector3> SumFaceTangents(size_t vertexCount, const uint32_t* indices, size_t indexCount,
                                     bool wrap, Get get) {
    std::vector<Vector3> sums(vertexCount, Vector3{0.0f, 0.0f, 0.0f});
    // Comparing i + 2 avoids indexCount - 2, which would wrap for a count below 2. Indices are not
    // checked here, so callers must run IndicesInRange first.
    for (size_t i = 0; i + 2 < indexCount; i += 3) {
        Vector3 p[3];
        TexCoord t[3];
        for (int c = 0; c < 3; ++c) {
            get(indices[i + c], p[c], t[c]);
        }
        const Vector3 face = FaceTangent(p, t, wrap);
        for (int c = 0; c < 3; ++c) {
            // The modulo walks round the triangle: corner 2 measures its angle towards corners 0
            // and 1.
            const float weight = CornerAngle(p[c], p[(c + 1) % 3], p[(c + 2) % 3]);
            AddTo(sums[indices[i + c]], Scale(face, weight));
        }
    }
    return sums;
}

bool IndicesInRange(const uint32_t* indices, size_t indexCount, size_t vertexCount) {
    // An empty index list passes, so vertices without triangles still receive the fallback
    // tangent.
    return std::all_of(indices, indices + indexCount,
                       [vertexCount](uint32_t i) { return i < vertexCount; });
}

}  // namespace

bool ComputeTangents(uint8_t* vertices, size_t vertexCount, const TangentVertexLayout& layout,
                     const uint32_t* indices, size_t indexCount, bool wrap) {
    // Three floats take 12 bytes and two take 8; the 44-byte layout ends exactly at 32 + 12.
    const bool fits = layout.position + 12 <= layout.stride &&
                      layout.normal + 12 <= layout.stride && layout.texcoord + 8 <= layout.stride &&
                      layout.tangent + 12 <= layout.stride;
    if (!fits || !IndicesInRange(indices, indexCount, vertexCount)) {
        return false;
    }
    const std::vector<Vector3> sums = SumFaceTangents(
        vertexCount, indices, indexCount, wrap, [&](uint32_t v, Vector3& p, TexCoord& t) {
            const uint8_t* record = vertices + size_t{v} * layout.stride;
            p = Load<Vector3>(record + layout.position);
            t = Load<TexCoord>(record + layout.texcoord);
        });
    for (size_t v = 0; v < vertexCount; ++v) {
        uint8_t* record = vertices + v * layout.stride;
        const Vector3 tangent = Orthonormal(sums[v], Load<Vector3>(record + layout.normal));
        std::memcpy(record + layout.tangent, &tangent, sizeof tangent);
    }
    return true;
}

std::vector<Vector3> ComputeTangents(const XMesh& mesh, bool wrap) {
    const size_t vertexCount = mesh.positions.size();
    if (mesh.normals.size() != vertexCount || mesh.texcoords.size() != vertexCount ||
        !IndicesInRange(mesh.indices.data(), mesh.indices.size(), vertexCount)) {
        // A mesh without vertices also returns an empty vector, so callers cannot tell it from a
        // rejected one by the result alone.
        return {};
    }
    const std::vector<Vector3> sums =
        SumFaceTangents(vertexCount, mesh.indices.data(), mesh.indices.size(), wrap,
                        [&](uint32_t v, Vector3& p, TexCoord& t) {
                            p = mesh.positions[v];
                            t = mesh.texcoords[v];
                        });
    std::vector<Vector3> tangents(vertexCount);
    for (size_t v = 0; v < vertexCount; ++v) {
        tangents[v] = Orthonormal(sums[v], mesh.normals[v]);
    }
    return tangents;
}
