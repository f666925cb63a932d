#include "tools/assets/sphere_mesh.h"

#include <cmath>

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Corner {
    uint32_t segment;  // 0..kSphereSegments: the last segment's right edge is kSphereSegments
    uint32_t ring;     // 0..kSphereRings
};

void AddVertex(XMesh& mesh, float radius, Corner corner, bool pole, uint32_t fanSegment) {
    double theta = kPi * corner.ring / kSphereRings;  // from +y
    double phi = kPi / 2 + 2 * kPi * corner.segment / kSphereSegments;
    double s = std::sin(theta);
    // The poles and the seam are set exactly so that the rings close without cracks.
    double x = pole ? 0.0 : s * std::cos(phi);
    double y = corner.ring == 0 ? 1.0 : corner.ring == kSphereRings ? -1.0 : std::cos(theta);
    double z = pole ? 0.0 : s * std::sin(phi);
    Vector3 normal = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    mesh.positions.push_back({normal.x * radius, normal.y * radius, normal.z * radius});
    mesh.normals.push_back(normal);
    float u = pole ? (fanSegment + 0.5f) / kSphereSegments
                   : static_cast<float>(corner.segment) / kSphereSegments;
    float v = static_cast<float>(corner.ring) / kSphereRings;
    mesh.texcoords.push_back({u, v});
    mesh.indices.push_back(static_cast<uint32_t>(mesh.indices.size()));
}

// A triangle given in clockwise order seen from outside.
void AddTriangle(XMesh& mesh, float radius, uint32_t segment, Corner a, Corner b, Corner c) {
    for (Corner corner : {a, b, c}) {
        bool pole = corner.ring == 0 || corner.ring == kSphereRings;
        AddVertex(mesh, radius, corner, pole, segment);
    }
}

}  // namespace

TexCoord SphereTexCoord(float x, float y, float z) {
    double degrees = std::atan2(static_cast<double>(z), static_cast<double>(x)) * 180.0 / kPi;
    double turned = std::fmod(degrees - 90.0 + 720.0, 360.0);
    double lat = std::asin(std::fmax(-1.0, std::fmin(1.0, static_cast<double>(y))));
    return {static_cast<float>(turned / 360.0), static_cast<float>(0.5 - lat / kPi)};
}

XMesh MakeSphereMesh(float radius) {
    XMesh mesh;
    size_t vertices = size_t{3} * kSphereTriangles;
    mesh.positions.reserve(vertices);
    mesh.normals.reserve(vertices);
    mesh.texcoords.reserve(vertices);
    mesh.indices.reserve(vertices);
    // Seen from outside with +y up, u (and the segment index) grows to the right and the ring
    // index grows downwards, so "top-left, top-right, bottom-right" is clockwise.
    for (uint32_t ring = 0; ring < kSphereRings; ++ring) {
        for (uint32_t s = 0; s < kSphereSegments; ++s) {
            Corner topLeft{s, ring}, topRight{s + 1, ring};
            Corner bottomLeft{s, ring + 1}, bottomRight{s + 1, ring + 1};
            if (ring == 0) {
                AddTriangle(mesh, radius, s, topLeft, bottomRight, bottomLeft);
            } else if (ring == kSphereRings - 1) {
                AddTriangle(mesh, radius, s, topLeft, topRight, bottomLeft);
            } else {
                AddTriangle(mesh, radius, s, topLeft, topRight, bottomRight);
                AddTriangle(mesh, radius, s, topLeft, bottomRight, bottomLeft);
            }
        }
    }
    mesh.hasNormals = true;
    mesh.hasTexcoords = true;
    return mesh;
}

}  // namespace assets
