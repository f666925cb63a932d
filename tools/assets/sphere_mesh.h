// The latitude-longitude sphere meshes of the planet (radius 1) and the sky (radius 100).
//
// Layout: kSphereSegments segments around the y axis and kSphereRings rings from the north pole
// (+y) to the south pole (-y). The first and last rings are fans of one triangle per segment
// meeting at the pole; every other ring is a band of two triangles per segment. Vertices are not
// shared: each triangle has its own three, in order, so the mesh holds 3 vertices per triangle.
// Triangles are clockwise seen from outside, the front-face winding of a left-handed Direct3D 9
// view with counter-clockwise culling. Normals point outwards (the unit position).
//
// Texture coordinates: u = ((atan2(z, x) - 90 degrees) mod 360 degrees) / 360, so u grows to the
// right seen from outside with +y up, and v runs from 0 at +y to 1 at -y. Segment s spans
// u = s / segments .. (s + 1) / segments, so the triangles of the last segment end at u = 1, not
// at 0, and the texture does not run backwards across the seam. A pole vertex takes the u of the
// middle of its segment, where the formula above has no value.
//
// Pure; the mesh is built in the writer's form (XMesh) with an identity transform.
#pragma once

#include <cstdint>

#include "gfx/xfile.h"

namespace assets {

constexpr uint32_t kSphereSegments = 128;
constexpr uint32_t kSphereRings = 64;
constexpr uint32_t kSphereTriangles = 2 * kSphereSegments * (kSphereRings - 1);  // 16,128

XMesh MakeSphereMesh(float radius);

// Texture coordinates of a direction on the unit sphere, by the formula above (u in [0, 1)).
TexCoord SphereTexCoord(float x, float y, float z);

}  // namespace assets
