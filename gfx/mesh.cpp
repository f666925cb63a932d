/*
 * Creates meshes from .x data or from an existing mesh and keeps their device buffers in step with
 * the vectors in process memory. Loading parses the file, applies its transform, packs the
 * vertices and calls MakeMesh; Clone converts the vertices to the new layout and calls MakeMesh
 * too, so both paths meet the same checks on layout, sizes and indices. The device objects are
 * filled from the vectors, so a change to the vertices reaches the device only through
 * WriteVertices.
 */
#include "gfx/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "gfx/parse_result.h"
#include "gfx/resource.h"
#include "gfx/tangents.h"
#include "gfx/xfile.h"

namespace {

constexpr D3DVERTEXELEMENT9 kDeclarationEnd = D3DDECL_END();

bool IsEnd(const D3DVERTEXELEMENT9& element) {
    return element.Stream == 0xFF;
}

// Floats in an element of the given type, or 0 for the types this layer does not convert.
UINT FloatCount(BYTE type) {
    switch (type) {
        case D3DDECLTYPE_FLOAT1:
            return 1;
        case D3DDECLTYPE_FLOAT2:
            return 2;
        case D3DDECLTYPE_FLOAT3:
            return 3;
        case D3DDECLTYPE_FLOAT4:
            return 4;
        default:
            return 0;
    }
}

// Copies a caller's declaration up to its end marker. False when it is unterminated within the
// limit, uses another stream than 0, or holds a type this layer does not read.
bool ReadDeclaration(const D3DVERTEXELEMENT9* in, std::vector<D3DVERTEXELEMENT9>* out,
                     UINT* stride) {
    out->clear();
    UINT size = 0;
    for (size_t i = 0; i < kMaxDeclarationElements; ++i) {
        // The end marker is stored as well, because FindElement, Clone and CreateVertexDeclaration
        // rely on it to know where the list stops.
        out->push_back(in[i]);
        if (IsEnd(in[i]))
            break;
        const UINT floats = FloatCount(in[i].Type);
        if (in[i].Stream != 0 || floats == 0)
            return false;
        // The stride is the furthest end of an element, so elements may come in any order. The
        // loaded layout gives 24 + 2 * 4 = 32.
        size = std::max<UINT>(size, in[i].Offset + floats * 4);
    }
    // The last entry is not a marker when the loop ran out of room. A size of 0 means the list
    // held only the marker; refusing it also keeps MakeMesh from taking a remainder by zero.
    if (out->empty() || !IsEnd(out->back()) || size == 0)
        return false;
    *stride = size;
    return true;
}

// Gives the first match, as a pointer into the vector passed in, so it is valid only while that
// vector is unchanged.
const D3DVERTEXELEMENT9* FindElement(const std::vector<D3DVERTEXELEMENT9>& declaration, BYTE usage,
                                     BYTE usageIndex) {
    for (const D3DVERTEXELEMENT9& element : declaration) {
        if (IsEnd(element))
            break;
        if (element.Usage == usage && element.UsageIndex == usageIndex)
            return &element;
    }
    return nullptr;
}

std::vector<D3DVERTEXELEMENT9> LoadedLayout() {
    return {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        kDeclarationEnd,
    };
}

bool IsIdentity(const Matrix& m) {
    const Matrix identity = MatrixIdentity();
    // A bitwise comparison: a matrix holding -0.0 counts as different and simply goes through the
    // full transform.
    return std::memcmp(&m, &identity, sizeof m) == 0;
}

// The file's frame transform applied to positions (as points) and normals (as directions).
void ApplyTransform(XMesh* mesh) {
    // With an identity transform the file's floats are kept exactly, and the normals are not
    // rescaled to unit length either.
    if (IsIdentity(mesh->transform))
        return;
    Matrix direction = mesh->transform;
    // Clearing the translation row keeps a normal from being shifted by the frame's position.
    direction.m[3][0] = direction.m[3][1] = direction.m[3][2] = 0.0f;
    for (Vector3& p : mesh->positions)
        p = MatrixTransformPoint(mesh->transform, p);
    for (Vector3& n : mesh->normals) {
        const Vector3 turned = MatrixTransformPoint(direction, n);
        // Normalising takes out the frame's scale: at scale 2 the normal (0, 1, 0) becomes (0, 2,
        // 0) and then (0, 1, 0) again. A zero normal stays zero.
        n = Vec3Length(turned) > 0.0f ? Vec3Normalize(turned) : turned;
    }
}

std::vector<uint8_t> PackLoadedVertices(const XMesh& mesh) {
    // 32 is eight floats of 4 bytes and has to agree with LoadedLayout. Normals and texture
    // coordinates are read at the position's index, so both lists must be at least as long as the
    // positions.
    std::vector<uint8_t> bytes(mesh.positions.size() * 32);
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        float record[8] = {mesh.positions[i].x, mesh.positions[i].y, mesh.positions[i].z,
                           mesh.normals[i].x,   mesh.normals[i].y,   mesh.normals[i].z,
                           mesh.texcoords[i].u, mesh.texcoords[i].v};
        std::memcpy(bytes.data() + i * 32, record, sizeof record);
    }
    return bytes;
}

// Copies one element between layouts, converting the float count; missing components are 0.
void CopyElement(const uint8_t* from, UINT fromFloats, uint8_t* to, UINT toFloats) {
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Taking the smaller count stays inside both elements: FLOAT3 to FLOAT2 copies 8 bytes and
    // drops z, FLOAT2 to FLOAT3 gives (x, y, 0).
    std::memcpy(values, from, std::min(fromFloats, toFloats) * sizeof(float));
    std::memcpy(to, values, toFloats * sizeof(float));
}

}  // namespace

HRESULT MakeMesh(IDirect3DDevice9* device, std::vector<D3DVERTEXELEMENT9> declaration,
                 std::vector<uint8_t> vertices, std::vector<uint32_t> indices, D3DPOOL pool,
                 std::unique_ptr<Mesh>* out) {
    UINT stride = 0;
    std::vector<D3DVERTEXELEMENT9> checked;
    // ReadDeclaration has to come first, since it sets the stride that the next test divides by.
    // Empty lists need their own tests because a size of 0 passes both remainder checks.
    if (!ReadDeclaration(declaration.data(), &checked, &stride) || vertices.size() % stride != 0 ||
        indices.size() % 3 != 0 || vertices.empty() || indices.empty())
        return D3DERR_INVALIDCALL;
    const size_t vertexCount = vertices.size() / stride;
    // Checked before anything is created, because CreateDeviceObjects may narrow the indices to 16
    // bits, where an index of 65,536 would silently become 0.
    for (uint32_t index : indices)
        if (index >= vertexCount)
            return D3DERR_INVALIDCALL;

    // The constructor is private and open to this function only as a friend, so std::make_unique
    // could not call it.
    std::unique_ptr<Mesh> mesh(new Mesh());
    mesh->device_ = ComPtr<IDirect3DDevice9>::Share(device);
    mesh->pool_ = pool;
    mesh->declaration_ = std::move(checked);
    mesh->vertices_ = std::move(vertices);
    mesh->indices_ = std::move(indices);
    mesh->stride_ = stride;
    mesh->vertexCount_ = static_cast<UINT>(vertexCount);
    // Needs the fields above to be filled in. The caller's pointer is assigned only once this
    // succeeds.
    const HRESULT hr = mesh->CreateDeviceObjects();
    if (FAILED(hr))
        return hr;  // the mesh's destructor releases what was made
    *out = std::move(mesh);
    return D3D_OK;
}

// The device objects go first (in Release's order), the device after them, as the members'
// reverse order of declaration has it.
Mesh::~Mesh() {
    Release();
}

// The vectors and the device reference stay, so Clone can still build a new mesh afterwards, while
// WriteVertices and DrawSubset(0) return D3DERR_INVALIDCALL.
void Mesh::Release() {
    vertexDeclaration_.Reset();
    indexBuffer_.Reset();
    vertexBuffer_.Reset();
}

// A failure partway leaves the objects made so far in their members; MakeMesh then drops the whole
// mesh.
HRESULT Mesh::CreateDeviceObjects() {
    HRESULT hr = device_->CreateVertexDeclaration(declaration_.data(), vertexDeclaration_.Put());
    if (FAILED(hr))
        return hr;
    hr = device_->CreateVertexBuffer(static_cast<UINT>(vertices_.size()), 0, 0, pool_,
                                     vertexBuffer_.Put(), nullptr);
    if (FAILED(hr))
        return hr;
    // 16-bit indices whenever they reach every vertex: they are half the size and every device
    // takes them.
    const bool wide = vertexCount_ > 0xFFFF;
    // 65,535 vertices have 65,534 as their highest index and use 2 bytes each; one more vertex
    // switches to 4 bytes. A cube of 36 indices takes 72 bytes in the narrow form.
    const UINT indexBytes = static_cast<UINT>(indices_.size() * (wide ? 4 : 2));
    hr = device_->CreateIndexBuffer(indexBytes, 0, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, pool_,
                                    indexBuffer_.Put(), nullptr);
    if (FAILED(hr))
        return hr;
    void* target = nullptr;
    // An offset and size of 0 lock the whole buffer.
    hr = indexBuffer_->Lock(0, 0, &target, 0);
    if (FAILED(hr))
        return hr;
    if (wide) {
        std::memcpy(target, indices_.data(), indexBytes);
    } else {
        auto* narrow = static_cast<uint16_t*>(target);
        for (size_t i = 0; i < indices_.size(); ++i)
            narrow[i] = static_cast<uint16_t>(indices_[i]);
    }
    indexBuffer_->Unlock();
    return WriteVertices();
}

// Rewrites the whole buffer. The copy fits because vertices_ keeps the size the buffer was created
// with.
HRESULT Mesh::WriteVertices() {
    if (!vertexBuffer_)
        return D3DERR_INVALIDCALL;
    void* target = nullptr;
    const HRESULT hr = vertexBuffer_->Lock(0, 0, &target, 0);
    if (FAILED(hr))
        return hr;
    std::memcpy(target, vertices_.data(), vertices_.size());
    vertexBuffer_->Unlock();
    return D3D_OK;
}

HRESULT Mesh::Clone(const D3DVERTEXELEMENT9* declaration, D3DPOOL pool,
                    std::unique_ptr<Mesh>* clone) const {
    if (clone == nullptr || declaration == nullptr)
        return D3DERR_INVALIDCALL;
    // The pointer passed in must not be the one that owns this mesh, since the reset would destroy
    // the mesh before its vertices are read.
    clone->reset();
    std::vector<D3DVERTEXELEMENT9> layout;
    UINT stride = 0;
    // A layout that cannot be read is reported as not available here, before MakeMesh would call
    // it an invalid call.
    if (!ReadDeclaration(declaration, &layout, &stride))
        return D3DERR_NOTAVAILABLE;
    std::vector<uint8_t> vertices(static_cast<size_t>(vertexCount_) * stride, 0);
    for (const D3DVERTEXELEMENT9& element : layout) {
        if (IsEnd(element))
            break;
        const D3DVERTEXELEMENT9* source =
            FindElement(declaration_, element.Usage, element.UsageIndex);
        if (source == nullptr)
            continue;  // left zero
        // Each side steps by its own stride. Going from 32 to 44 bytes a vertex, the normal of
        // vertex 2 is read at 2 * 32 + 12 = 76 and written at 2 * 44 + 12 = 100.
        for (UINT v = 0; v < vertexCount_; ++v)
            CopyElement(vertices_.data() + static_cast<size_t>(v) * stride_ + source->Offset,
                        FloatCount(source->Type),
                        vertices.data() + static_cast<size_t>(v) * stride + element.Offset,
                        FloatCount(element.Type));
    }
    // The new vertices are moved, but indices_ is copied, so this mesh keeps its own list.
    return MakeMesh(device_.Get(), std::move(layout), std::move(vertices), indices_, pool, clone);
}

HRESULT Mesh::GetDeclaration(D3DVERTEXELEMENT9* out) const {
    if (out == nullptr)
        return D3DERR_INVALIDCALL;
    for (size_t i = 0; i < declaration_.size(); ++i)
        out[i] = declaration_[i];
    return D3D_OK;
}

HRESULT Mesh::ComputeTangents(UINT texStage, UINT tangentIndex, bool wrap) {
    const D3DVERTEXELEMENT9* position = FindElement(declaration_, D3DDECLUSAGE_POSITION, 0);
    const D3DVERTEXELEMENT9* normal = FindElement(declaration_, D3DDECLUSAGE_NORMAL, 0);
    const D3DVERTEXELEMENT9* texcoord =
        FindElement(declaration_, D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(texStage));
    const D3DVERTEXELEMENT9* tangent =
        FindElement(declaration_, D3DDECLUSAGE_TANGENT, static_cast<BYTE>(tangentIndex));
    // The types are checked because only offsets are passed on below. The range tests also catch
    // what the casts to BYTE hide: a texStage of 256 would have found set 0.
    if (position == nullptr || normal == nullptr || texcoord == nullptr || tangent == nullptr ||
        position->Type != D3DDECLTYPE_FLOAT3 || normal->Type != D3DDECLTYPE_FLOAT3 ||
        texcoord->Type != D3DDECLTYPE_FLOAT2 || tangent->Type != D3DDECLTYPE_FLOAT3 ||
        texStage > 7 || tangentIndex > 15)
        return D3DERR_INVALIDCALL;
    const TangentVertexLayout layout{stride_, position->Offset, normal->Offset, texcoord->Offset,
                                     tangent->Offset};
    // The leading :: picks the free function; without it the name would mean this method. It works
    // on vertices_ in place, so the upload that follows is what makes the new tangents visible to
    // drawing.
    if (!::ComputeTangents(vertices_.data(), vertexCount_, layout, indices_.data(), indices_.size(),
                           wrap))
        return D3DERR_INVALIDCALL;
    return WriteVertices();
}

HRESULT Mesh::DrawSubset(DWORD subset) {
    // Tested before the device objects, so another subset succeeds even after Release.
    if (subset != 0)
        return D3D_OK;
    if (!vertexBuffer_ || !indexBuffer_ || !vertexDeclaration_)
        return D3DERR_INVALIDCALL;
    // Each later call is made only if the ones before it succeeded, so the first failure is
    // returned and nothing is drawn with half the state set.
    HRESULT hr = device_->SetVertexDeclaration(vertexDeclaration_.Get());
    if (SUCCEEDED(hr))
        hr = device_->SetStreamSource(0, vertexBuffer_.Get(), 0, stride_);
    if (SUCCEEDED(hr))
        hr = device_->SetIndices(indexBuffer_.Get());
    if (SUCCEEDED(hr))
        hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount_, 0, FaceCount());
    return hr;
}

HRESULT LoadMeshFromMemory(IDirect3DDevice9* device, const void* data, size_t size, D3DPOOL pool,
                           std::unique_ptr<Mesh>* mesh) {
    if (mesh == nullptr)
        return D3DERR_INVALIDCALL;
    // Cleared before the remaining checks, so the caller holds no old mesh after a failure.
    mesh->reset();
    if (device == nullptr || data == nullptr)
        return D3DERR_INVALIDCALL;
    XMesh read;
    const HRESULT hr = ParseStatusResult(ReadXFile(data, size, read));
    if (FAILED(hr))
        return hr;
    // Has to run before packing, which copies the positions and normals out as they stand.
    ApplyTransform(&read);
    // The arguments may be evaluated in either order; that does no harm, as PackLoadedVertices
    // does not touch the indices being moved.
    return MakeMesh(device, LoadedLayout(), PackLoadedVertices(read), std::move(read.indices), pool,
                    mesh);
}

HRESULT LoadMeshFromResource(IDirect3DDevice9* device, HMODULE module, int id, D3DPOOL pool,
                             std::unique_ptr<Mesh>* mesh) {
    if (mesh == nullptr)
        return D3DERR_INVALIDCALL;
    mesh->reset();
    ResourceData resource;
    // The device is checked later, in LoadMeshFromMemory, so a missing resource is reported first
    // even when the device is null.
    if (!FindResourceData(module, id, &resource))
        return D3DERR_NOTFOUND;
    return LoadMeshFromMemory(device, resource.bytes, resource.size, pool, mesh);
}
