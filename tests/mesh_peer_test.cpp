// The project's .x reader/writer and tangents against Wine's D3DX on the same meshes: files
// written by WriteXFile must read back the same through ReadXFile and through D3DX's loader, and
// ComputeTangents(wrap) must point where D3DX's tangent computation does.
#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "gfx/tangents.h"
#include "gfx/xfile.h"
#include "tests/d3dx_peer.h"
#include "tests/peer_device.h"

namespace {

using LoadMeshFn = HRESULT(WINAPI*)(const void*, DWORD, DWORD, IDirect3DDevice9*, ID3DXBuffer**,
                                    ID3DXBuffer**, ID3DXBuffer**, DWORD*, ID3DXMesh**);
using TangentFrameFn = HRESULT(WINAPI*)(ID3DXMesh*, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                                        DWORD, DWORD, const DWORD*, float, float, float,
                                        ID3DXMesh**, ID3DXBuffer**);

constexpr float kPi = 3.14159265358979f;

// The vertex D3DX gives a mesh with normals and one set of texture coordinates.
struct PeerVertex {
    float position[3];
    float normal[3];
    float uv[2];
};
static_assert(sizeof(PeerVertex) == 32, "XYZ | NORMAL | TEX1");

// The 44-byte layout the planet draws with.
struct TangentVertex {
    float position[3];
    float normal[3];
    float uv[2];
    float tangent[3];
};
static_assert(sizeof(TangentVertex) == 44, "position, normal, texcoord, tangent");

Vector3 Sub(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Appends triangle (a, b, c) of `mesh` turned clockwise seen from outside (the side `outward`
// points to), which in the left-handed world means cross(b - a, c - a) points outward. A
// triangle with two coinciding corners (the pole quads) is dropped.
void AddTriangle(XMesh& mesh, uint32_t a, uint32_t b, uint32_t c) {
    const Vector3 pa = mesh.positions[a], pb = mesh.positions[b], pc = mesh.positions[c];
    const Vector3 n = Vec3Cross(Sub(pb, pa), Sub(pc, pa));
    if (Vec3Length(n) < 1e-6f) {
        return;
    }
    const Vector3 centre = {(pa.x + pb.x + pc.x) / 3, (pa.y + pb.y + pc.y) / 3,
                            (pa.z + pb.z + pc.z) / 3};
    const Vector3 outward = mesh.normals[a];
    const bool clockwise = Vec3Dot(n, Vec3Dot(outward, outward) > 0 ? outward : centre) > 0;
    mesh.indices.insert(mesh.indices.end(), {a, clockwise ? b : c, clockwise ? c : b});
}

// A unit latitude-longitude sphere: (slices + 1) x (stacks + 1) vertices, the seam column
// doubled (u = 0 and u = 1) and each pole a row of vertices of their own u; v runs from the north
// pole (0) to the south pole (1).
constexpr int kSlices = 16;
constexpr int kStacks = 8;

XMesh MakeSphere() {
    XMesh mesh;
    for (int j = 0; j <= kStacks; ++j) {
        const float theta = kPi * static_cast<float>(j) / kStacks;
        for (int i = 0; i <= kSlices; ++i) {
            const float phi = 2 * kPi * static_cast<float>(i) / kSlices;
            const Vector3 p = {std::sin(theta) * std::cos(phi), std::cos(theta),
                               std::sin(theta) * std::sin(phi)};
            mesh.positions.push_back(p);
            mesh.normals.push_back(p);
            mesh.texcoords.push_back(
                {static_cast<float>(i) / kSlices, static_cast<float>(j) / kStacks});
        }
    }
    auto at = [](int i, int j) { return static_cast<uint32_t>(j * (kSlices + 1) + i); };
    for (int j = 0; j < kStacks; ++j) {
        for (int i = 0; i < kSlices; ++i) {
            AddTriangle(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1));
            AddTriangle(mesh, at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
    mesh.hasNormals = mesh.hasTexcoords = true;
    return mesh;
}

// A unit quad facing -z, under the frame transform `transform`, so that the loaders' handling of
// the transform shows.
XMesh MakeQuad(const Matrix& transform) {
    XMesh mesh;
    mesh.positions = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
    mesh.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh.texcoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    mesh.hasNormals = mesh.hasTexcoords = true;
    mesh.transform = transform;
    return mesh;
}

// p * m for a row vector (w = 1 for points, 0 for directions).
Vector3 Transform(const Vector3& p, const Matrix& m, float w) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + w * m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + w * m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + w * m.m[3][2]};
}

// A loaded mesh's vertices and indices read out of its buffers.
struct PeerMeshData {
    std::vector<PeerVertex> vertices;
    std::vector<uint32_t> indices;
};

template <typename Vertex>
bool ReadPeerMesh(ID3DXMesh* mesh, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices) {
    if (mesh->GetNumBytesPerVertex() != sizeof(Vertex)) {
        return false;
    }
    void* data = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) {
        return false;
    }
    const auto* first = static_cast<const Vertex*>(data);
    vertices.assign(first, first + mesh->GetNumVertices());
    mesh->UnlockVertexBuffer();
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data))) {
        return false;
    }
    const size_t count = size_t{mesh->GetNumFaces()} * 3;
    indices.resize(count);
    for (size_t i = 0; i < count; ++i) {
        indices[i] = (mesh->GetOptions() & D3DXMESH_32BIT) ? static_cast<const uint32_t*>(data)[i]
                                                           : static_cast<const uint16_t*>(data)[i];
    }
    mesh->UnlockIndexBuffer();
    return true;
}

class MeshPeer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peer_.loaded()) << "Wine's d3dx9_43.dll is missing";
        ASSERT_TRUE(device_.ok()) << "CreateDevice failed: 0x" << std::hex << device_.result();
        load_ = peer_.Get<LoadMeshFn>("D3DXLoadMeshFromXInMemory");
        ASSERT_NE(load_, nullptr);
    }

    // Loads `file` with D3DX; null (and a test failure) when it refuses.
    ID3DXMesh* PeerLoad(const std::vector<uint8_t>& file) {
        ID3DXMesh* mesh = nullptr;
        DWORD materials = 0;
        const HRESULT hr = load_(file.data(), static_cast<DWORD>(file.size()), D3DXMESH_SYSTEMMEM,
                                 device_.device(), nullptr, nullptr, nullptr, &materials, &mesh);
        EXPECT_EQ(hr, D3D_OK) << "D3DX refused the file";
        return SUCCEEDED(hr) ? mesh : nullptr;
    }

    D3dxPeer peer_;
    PeerDevice device_;
    LoadMeshFn load_ = nullptr;
};

// Both readers must give the vertices of `source` (with its frame transform applied, which D3DX
// does to the vertices and ReadXFile reports as a matrix) in the written order, and the same
// triangles. `peerNormals` is false where Wine's normals are no reference: Wine moves normals
// with the whole frame transform, translation included (as if they were points), so under a
// transform that translates they come out neither unit length nor perpendicular to the face.
void ExpectSameMesh(const XMesh& source, const XMesh& ours, ID3DXMesh* theirs, bool peerNormals,
                    const char* what) {
    ASSERT_EQ(theirs->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1))
        << what;
    PeerMeshData peer;
    ASSERT_TRUE(ReadPeerMesh(theirs, peer.vertices, peer.indices)) << what;
    ASSERT_EQ(ours.positions.size(), source.positions.size()) << what;
    ASSERT_EQ(peer.vertices.size(), source.positions.size()) << what << ": D3DX split vertices";
    ASSERT_EQ(ours.indices, source.indices) << what;
    ASSERT_EQ(peer.indices, source.indices) << what;
    // A vertex no triangle uses has no normal in the file (normals are indexed per face corner):
    // both readers give it zero.
    std::vector<bool> used(source.positions.size(), false);
    for (uint32_t index : source.indices) {
        used[index] = true;
    }
    for (size_t i = 0; i < source.positions.size(); ++i) {
        const Vector3 p = Transform(ours.positions[i], ours.transform, 1);
        const Vector3 n = Transform(ours.normals[i], ours.transform, 0);
        const PeerVertex& v = peer.vertices[i];
        const float tolerance = 1e-5f;
        EXPECT_NEAR(p.x, v.position[0], tolerance) << what << " vertex " << i;
        EXPECT_NEAR(p.y, v.position[1], tolerance) << what << " vertex " << i;
        EXPECT_NEAR(p.z, v.position[2], tolerance) << what << " vertex " << i;
        if (peerNormals) {
            EXPECT_NEAR(n.x, v.normal[0], tolerance) << what << " vertex " << i;
            EXPECT_NEAR(n.y, v.normal[1], tolerance) << what << " vertex " << i;
            EXPECT_NEAR(n.z, v.normal[2], tolerance) << what << " vertex " << i;
        }
        // Texture coordinates are copied, never computed: exact.
        EXPECT_EQ(ours.texcoords[i].u, v.uv[0]) << what << " vertex " << i;
        EXPECT_EQ(ours.texcoords[i].v, v.uv[1]) << what << " vertex " << i;
        EXPECT_EQ(ours.texcoords[i].u, source.texcoords[i].u) << what << " vertex " << i;
        EXPECT_EQ(ours.texcoords[i].v, source.texcoords[i].v) << what << " vertex " << i;
        // Our reader keeps the file's own numbers, bit for bit.
        EXPECT_EQ(ours.positions[i].x, source.positions[i].x) << what << " vertex " << i;
        EXPECT_EQ(ours.positions[i].y, source.positions[i].y) << what << " vertex " << i;
        EXPECT_EQ(ours.positions[i].z, source.positions[i].z) << what << " vertex " << i;
        const Vector3 expected = used[i] ? source.normals[i] : Vector3{0, 0, 0};
        EXPECT_EQ(ours.normals[i].x, expected.x) << what << " vertex " << i;
        EXPECT_EQ(ours.normals[i].y, expected.y) << what << " vertex " << i;
        EXPECT_EQ(ours.normals[i].z, expected.z) << what << " vertex " << i;
    }
}

TEST_F(MeshPeer, WrittenFilesReadTheSameBothWays) {
    const struct {
        const char* name;
        XMesh mesh;
        bool peerNormals;
    } meshes[] = {
        {"sphere", MakeSphere(), true},
        {"turned quad", MakeQuad(MatrixRotationAxis({0.3f, 1.0f, -0.2f}, 0.5f)), true},
        {"moved quad",
         MakeQuad(MatrixMultiply(MatrixRotationY(0.5f), MatrixTranslation(2.0f, -1.0f, 0.5f))),
         false},
    };
    for (const auto& m : meshes) {
        for (XFileEncoding encoding : {XFileEncoding::Binary, XFileEncoding::Compressed}) {
            const std::string what =
                std::string(m.name) +
                (encoding == XFileEncoding::Binary ? " binary" : " compressed");
            const std::vector<uint8_t> file = WriteXFile(m.mesh, encoding);
            XMesh ours;
            ASSERT_EQ(ReadXFile(file.data(), file.size(), ours), XFileStatus::Ok) << what;
            ID3DXMesh* theirs = PeerLoad(file);
            ASSERT_NE(theirs, nullptr) << what;
            ExpectSameMesh(m.mesh, ours, theirs, m.peerNormals, what.c_str());
            theirs->Release();
        }
    }
}

// Angle in degrees between two directions.
float AngleDegrees(const Vector3& a, const Vector3& b) {
    const float c = Vec3Dot(Vec3Normalize(a), Vec3Normalize(b));
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) * 180.0f / kPi;
}

TEST_F(MeshPeer, TangentsPointWhereTheirsDo) {
    // Wine's D3DXComputeTangent is an unimplemented stub (calling it aborts the process), so the
    // test makes the call it is documented to stand for: the tangent-frame computation writing
    // the u tangent in place, no binormal, normals as they are, angle weighting, wrap on.
    auto tangentFrame = peer_.Get<TangentFrameFn>("D3DXComputeTangentFrameEx");
    ASSERT_NE(tangentFrame, nullptr);
    const XMesh sphere = MakeSphere();
    const std::vector<uint8_t> file = WriteXFile(sphere, XFileEncoding::Binary);
    ID3DXMesh* loaded = PeerLoad(file);
    ASSERT_NE(loaded, nullptr);

    const D3DVERTEXELEMENT9 layout[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
        D3DDECL_END()};
    ID3DXMesh* theirs = nullptr;
    ASSERT_EQ(loaded->CloneMesh(D3DXMESH_SYSTEMMEM, layout, device_.device(), &theirs), D3D_OK);
    loaded->Release();
    // Texture coordinate 0 in, tangent 0 out, wrap on, no adjacency: what the planet asks for.
    // The mesh is wound clockwise, as the scene draws it.
    const HRESULT hr = tangentFrame(
        theirs, D3DDECLUSAGE_TEXCOORD, 0, D3DDECLUSAGE_TANGENT, 0, D3DX_DEFAULT, 0, D3DX_DEFAULT, 0,
        D3DXTANGENT_WRAP_UV | D3DXTANGENT_GENERATE_IN_PLACE | D3DXTANGENT_WIND_CW, nullptr, -1.01f,
        -0.01f, -1.01f, nullptr, nullptr);
    std::vector<TangentVertex> peer;
    std::vector<uint32_t> peerIndices;
    ASSERT_TRUE(ReadPeerMesh(theirs, peer, peerIndices));
    theirs->Release();
    ASSERT_EQ(peer.size(), sphere.positions.size());
    ASSERT_EQ(peerIndices, sphere.indices);

    // Wine 8's tangent frame computes normals only and answers E_NOTIMPL for tangents. Then the
    // reference is worked out from the sphere itself. Each triangle's direction of increasing u
    // runs along its edge that lies on a row, a chord perpendicular to the middle longitude of its
    // quad. Off the seam a vertex sees mirrored quads on both sides, their chords' tilts cancel,
    // and the tangent is the sphere's own (-sin phi, 0, cos phi). A seam vertex (u = 0 or 1) is
    // used from one side only, so its tangent is that side's chord made perpendicular to the
    // normal: about 10 degrees off the analytic tangent near the poles, and a test that it is not
    // smoothed with anything across the seam.
    const bool peerHasTangents = hr == D3D_OK;
    if (!peerHasTangents) {
        EXPECT_EQ(hr, E_NOTIMPL) << "D3DX failed in an unexpected way";
        std::printf(
            "tangents: D3DX answered 0x%08lx; comparing with the sphere's own tangents "
            "instead\n",
            static_cast<unsigned long>(hr));
        for (size_t i = 0; i < peer.size(); ++i) {
            const int column = static_cast<int>(i % (kSlices + 1));
            const float step = 2 * kPi / kSlices;
            float phi = step * static_cast<float>(column);
            if (column == 0) {
                phi += step / 2;
            } else if (column == kSlices) {
                phi -= step / 2;
            }
            const Vector3 chord = {-std::sin(phi), 0, std::cos(phi)};
            const Vector3 n = {peer[i].normal[0], peer[i].normal[1], peer[i].normal[2]};
            const float along = Vec3Dot(chord, n);
            const Vector3 t = Vec3Normalize(
                {chord.x - along * n.x, chord.y - along * n.y, chord.z - along * n.z});
            peer[i].tangent[0] = t.x;
            peer[i].tangent[1] = t.y;
            peer[i].tangent[2] = t.z;
        }
    }

    // Ours through the interleaved entry point on the same records, so both start from the
    // same bytes.
    std::vector<TangentVertex> ours = peer;
    for (TangentVertex& v : ours) {
        v.tangent[0] = v.tangent[1] = v.tangent[2] = 0;
    }
    ASSERT_TRUE(ComputeTangents(reinterpret_cast<uint8_t*>(ours.data()), ours.size(),
                                kPositionNormalTexTangentLayout, sphere.indices.data(),
                                sphere.indices.size(), true));
    // And through the array entry point on the same numbers, which must agree exactly.
    XMesh copy;
    for (const TangentVertex& v : peer) {
        copy.positions.push_back({v.position[0], v.position[1], v.position[2]});
        copy.normals.push_back({v.normal[0], v.normal[1], v.normal[2]});
        copy.texcoords.push_back({v.uv[0], v.uv[1]});
    }
    copy.indices = sphere.indices;
    copy.hasNormals = copy.hasTexcoords = true;
    const std::vector<Vector3> arrays = ComputeTangents(copy, true);
    ASSERT_EQ(arrays.size(), ours.size());

    // At the poles every vertex sits on one point with one triangle, and the "tangent" of a
    // triangle squashed to a point of the sphere is a matter of convention; compare the rows
    // between them, and report the poles.
    float worst = 0, worstPole = 0;
    size_t worstAt = 0, worstPoleAt = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const Vector3 a = {ours[i].tangent[0], ours[i].tangent[1], ours[i].tangent[2]};
        const Vector3 b = {peer[i].tangent[0], peer[i].tangent[1], peer[i].tangent[2]};
        EXPECT_NEAR(Vec3Length(a), 1.0f, 1e-4f) << "ours, vertex " << i;
        EXPECT_NEAR(Vec3Length(b), 1.0f, 1e-3f) << "theirs, vertex " << i;
        EXPECT_EQ(a.x, arrays[i].x) << "vertex " << i;
        EXPECT_EQ(a.y, arrays[i].y) << "vertex " << i;
        EXPECT_EQ(a.z, arrays[i].z) << "vertex " << i;
        const float angle = AngleDegrees(a, b);
        const int row = static_cast<int>(i) / (kSlices + 1);
        const bool pole = row == 0 || row == kStacks;
        if (pole && angle >= worstPole) {
            worstPole = angle;
            worstPoleAt = i;
        } else if (!pole && angle >= worst) {
            worst = angle;
            worstAt = i;
        }
        if (!pole) {
            EXPECT_LT(angle, 0.5f)
                << "vertex " << i << " (row " << row << ", column " << i % (kSlices + 1)
                << "): ours (" << a.x << ", " << a.y << ", " << a.z << ") theirs (" << b.x << ", "
                << b.y << ", " << b.z << ")";
        }
    }
    std::printf(
        "tangents against %s: worst angle %.4f degrees at vertex %zu (row %zu column %zu); poles "
        "%.4f "
        "degrees at vertex %zu\n",
        peerHasTangents ? "D3DX" : "the analytic sphere", worst, worstAt, worstAt / (kSlices + 1),
        worstAt % (kSlices + 1), worstPole, worstPoleAt);
}

}  // namespace
