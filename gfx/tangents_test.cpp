/*
 * Checks computed tangents against meshes whose right answer is known. Sphere builds a mesh where
 * the tangent should point east, and WorstAngleFromEast measures how far a result strays from
 * that. The tests switch the wrapping on and off, compare the record form with the array form, and
 * feed in a mapping without direction and inputs that must be refused. Each test builds its own
 * data.
 */
#include "gfx/tangents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// A latitude-longitude unit sphere with unshared vertices, like the planet's: u = 0 towards +z,
// growing towards -x; v = 0 at the north pole. With `seamAtOne` the last column of triangles ends
// at u = 1, otherwise it wraps back to u = 0.
XMesh Sphere(int segments, int rings, bool seamAtOne) {
    XMesh mesh;
    // Adds one corner as a new vertex, so the indices simply count up and three calls in a row
    // make a triangle. On a unit sphere the position is also the normal.
    auto add = [&](float u, int ring) {
        const float theta = kPi * static_cast<float>(ring) / static_cast<float>(rings);
        const float phi = kPi / 2 + 2 * kPi * u;
        const Vector3 p{std::sin(theta) * std::cos(phi), std::cos(theta),
                        std::sin(theta) * std::sin(phi)};
        mesh.indices.push_back(static_cast<uint32_t>(mesh.positions.size()));
        mesh.positions.push_back(p);
        mesh.normals.push_back(p);
        // In the last of 64 columns the right edge has u = 1, stored here as 0, so a triangle runs
        // from 63/64 to 0. Taken literally, u goes backwards there, which the wrapping has to
        // undo.
        const float storedU = (!seamAtOne && u >= 1.0f) ? u - 1.0f : u;
        mesh.texcoords.push_back({storedU, static_cast<float>(ring) / static_cast<float>(rings)});
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const float u0 = static_cast<float>(s) / static_cast<float>(segments);
            const float u1 = static_cast<float>(s + 1) / static_cast<float>(segments);
            const float mid = (u0 + u1) / 2;
            // At a pole a cell shrinks to one triangle, whose pole corner takes the u halfway
            // between the cell's edges.
            if (r == 0) {
                add(mid, 0), add(u1, 1), add(u0, 1);
            } else if (r == rings - 1) {
                add(u0, r), add(u1, r), add(mid, rings);
            } else {
                add(u0, r), add(u1, r), add(u1, r + 1);
                add(u0, r), add(u1, r + 1), add(u0, r + 1);
            }
        }
    }
    mesh.hasNormals = mesh.hasTexcoords = true;
    return mesh;
}

// Largest angle (degrees) between a tangent and the local east, the direction of increasing u,
// over the vertices off the poles.
float WorstAngleFromEast(const XMesh& mesh, const std::vector<Vector3>& tangents) {
    float worst = 0;
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        const Vector3 p = mesh.positions[i];
        // East is undefined at the poles. With 32 rings the nearest ring has y = cos(pi / 32),
        // about 0.995, so only the poles are skipped.
        if (std::fabs(p.y) > 0.999f) {
            continue;
        }
        const float phi = std::atan2(p.z, p.x);
        const Vector3 east{-std::sin(phi), 0, std::cos(phi)};
        // Rounding can push the dot product just over 1, where acos gives NaN.
        const float c = std::fmin(1.0f, Vec3Dot(tangents[i], east));
        worst = std::fmax(worst, std::acos(c) * 180 / kPi);
    }
    return worst;
}

TEST(Tangents, PointEastOnASphereWhicheverWayTheSeamIsNumbered) {
    for (bool seamAtOne : {true, false}) {
        const XMesh sphere = Sphere(64, 32, seamAtOne);
        const std::vector<Vector3> tangents = ComputeTangents(sphere, true);
        ASSERT_EQ(tangents.size(), sphere.positions.size());
        EXPECT_LT(WorstAngleFromEast(sphere, tangents), 3.0f) << "seam at one: " << seamAtOne;
        for (size_t i = 0; i < tangents.size(); ++i) {
            ASSERT_NEAR(Vec3Length(tangents[i]), 1.0f, 1e-5f) << i;
            ASSERT_NEAR(Vec3Dot(tangents[i], sphere.normals[i]), 0.0f, 1e-5f) << i;
        }
    }
}

TEST(Tangents, SeamGoesWrongWithoutWrapping) {
    // Shows the wrapping is what keeps the seam column right in the test above.
    const XMesh sphere = Sphere(64, 32, false);
    EXPECT_GT(WorstAngleFromEast(sphere, ComputeTangents(sphere, false)), 90.0f);
}

TEST(Tangents, InterleavedRecordsMatchTheArrayForm) {
    const XMesh sphere = Sphere(16, 8, false);
    const TangentVertexLayout layout = kPositionNormalTexTangentLayout;
    std::vector<uint8_t> records(sphere.positions.size() * layout.stride, 0xEE);
    for (size_t i = 0; i < sphere.positions.size(); ++i) {
        uint8_t* r = records.data() + i * layout.stride;
        std::memcpy(r + layout.position, &sphere.positions[i], 12);
        std::memcpy(r + layout.normal, &sphere.normals[i], 12);
        std::memcpy(r + layout.texcoord, &sphere.texcoords[i], 8);
    }
    ASSERT_TRUE(ComputeTangents(records.data(), sphere.positions.size(), layout,
                                sphere.indices.data(), sphere.indices.size(), true));
    const std::vector<Vector3> expected = ComputeTangents(sphere, true);
    for (size_t i = 0; i < expected.size(); ++i) {
        Vector3 t;
        std::memcpy(&t, records.data() + i * layout.stride + layout.tangent, 12);
        // Exact equality, with no tolerance: both forms have to arrive at the same floats.
        ASSERT_EQ(t.x, expected[i].x) << i;
        ASSERT_EQ(t.y, expected[i].y) << i;
        ASSERT_EQ(t.z, expected[i].z) << i;
    }
}

TEST(Tangents, BadInputWritesNothingAndDegenerateMappingStaysUnit) {
    XMesh quad;
    quad.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    quad.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    quad.texcoords = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};  // no u direction at all
    quad.indices = {0, 1, 2};
    for (const Vector3& t : ComputeTangents(quad, true)) {
        EXPECT_NEAR(Vec3Length(t), 1.0f, 1e-6f);
        EXPECT_NEAR(Vec3Dot(t, quad.normals[0]), 0.0f, 1e-6f);
    }

    // Index 3 is one past the last of the three vertices.
    quad.indices = {0, 1, 3};
    EXPECT_TRUE(ComputeTangents(quad, true).empty());
    std::vector<uint8_t> records(3 * 44, 0xEE);
    EXPECT_FALSE(ComputeTangents(records.data(), 3, kPositionNormalTexTangentLayout,
                                 quad.indices.data(), 3, true));
    // A 12-byte tangent at offset 32 ends at 44, past a 40-byte record. The index count is 0, so
    // the bad index cannot cause this refusal.
    EXPECT_FALSE(ComputeTangents(records.data(), 3, TangentVertexLayout{40, 0, 12, 24, 32},
                                 quad.indices.data(), 0, true));
    // The 0xEE fill reveals a write made before either refusal.
    EXPECT_EQ(records, std::vector<uint8_t>(3 * 44, 0xEE));
}

}  // namespace
