// Per-vertex tangents for normal mapping: unit vectors in the surface, pointing where texture
// coordinate u increases.
//
// For each triangle the direction of increasing u is solved from its edge vectors and the
// differences of its (u, v) coordinates. With texture wrapping on (`wrap`), a coordinate difference
// is taken the short way round the repeating texture (u from 0.99 to 0.01 is +0.02, not -0.98), so
// a triangle that crosses a seam, however the seam's vertices are numbered, gives the same tangent
// as its neighbours instead of a huge or reversed one. The price: a triangle spanning half the
// texture or more is read the short way too, so meshes mapped once across a triangle want wrapping
// off. Triangles whose (u, v) area is zero
// say nothing about the direction and are skipped.
//
// Each vertex sums the unit tangents of the triangles that use it, weighted by the triangle's
// angle at that vertex, so the result does not depend on how a surface is cut into triangles. The
// sum is then made perpendicular to the vertex normal and normalised. A vertex that gets no
// usable direction (unused, or only degenerate triangles) gets some unit vector perpendicular to
// its normal, so the output is always finite and unit length.
//
// Vertices are interleaved records: the layout gives the stride and the byte offsets of the
// position (3 floats), normal (3 floats), texture coordinate 0 (2 floats) and tangent (3 floats,
// written). For the 44-byte position/normal/texcoord/tangent vertex: {44, 0, 12, 24, 32}.
// Stateless; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/math3d.h"
#include "gfx/xfile.h"

struct TangentVertexLayout {
    size_t stride;
    size_t position;
    size_t normal;
    size_t texcoord;
    size_t tangent;
};

constexpr TangentVertexLayout kPositionNormalTexTangentLayout{44, 0, 12, 24, 32};

// Writes the tangent of each of `vertexCount` records at `vertices`. `indices` is a triangle list
// (a trailing partial triangle is ignored). Returns false, writing nothing, when an index is out
// of range or the layout does not fit its stride.
bool ComputeTangents(uint8_t* vertices, size_t vertexCount, const TangentVertexLayout& layout,
                     const uint32_t* indices, size_t indexCount, bool wrap);

// The same for a mesh held as separate arrays; one tangent per position, or empty on bad indices.
std::vector<Vector3> ComputeTangents(const XMesh& mesh, bool wrap);
