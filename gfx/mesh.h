// Triangle meshes on a Direct3D 9 device: read from a DirectX .x file (binary, plain or
// MSZIP-compressed; see gfx/xfile.h), cloned into another vertex layout, given tangents, drawn.
//
// A loaded mesh has the layout position (FLOAT3, offset 0), normal (FLOAT3, 12), texture
// coordinate 0 (FLOAT2, 24): 32 bytes a vertex, one stream. It owns a vertex buffer, a 16-bit
// index buffer (32-bit when it has more than 65,535 vertices), and a vertex declaration of its
// layout. Subset 0 is the whole mesh. The frame transform of the file is applied to positions
// and normals, so the mesh is in the file's outermost frame.
//
// Pools: D3DPOOL_SYSTEMMEM for a mesh that is only read and cloned, D3DPOOL_MANAGED for one that
// is drawn. The mesh keeps a copy of its vertices and indices in process memory; clones and
// tangents work on that copy and write the device buffers again, so nothing is read back from
// the device.
//
// Clone copies every element of the new layout whose usage and usage index the old layout also
// has, converting between FLOAT1..FLOAT4 (missing components are 0), and zeroes the rest.
// Element types other than FLOAT1..FLOAT4 give D3DERR_NOTAVAILABLE. The 44-byte layout the planet
// uses is position, normal, texture coordinate 0 and tangent (FLOAT3 at 32).
//
// Lifecycle: create with LoadMeshFromMemory / LoadMeshFromResource; the Mesh releases its device
// objects when destroyed (or on Release). Call from the thread that owns the device. Results are
// HRESULTs as in gfx/texture.h: D3DERR_NOTFOUND, HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) (a file cut
// short), D3DERR_INVALIDCALL (a malformed file, bad arguments), D3DERR_NOTAVAILABLE (well-formed
// but unsupported), or the device's failure.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/com_ptr.h"

// Elements of a vertex declaration, including the D3DDECL_END marker.
constexpr size_t kMaxDeclarationElements = MAXD3DDECLLENGTH + 1;

class Mesh {
  public:
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // A copy of this mesh with the vertex layout `declaration` (ending with D3DDECL_END, one
    // stream) in `pool`.
    HRESULT Clone(const D3DVERTEXELEMENT9* declaration, D3DPOOL pool,
                  std::unique_ptr<Mesh>* clone) const;

    // The layout, D3DDECL_END included, into out[0..kMaxDeclarationElements).
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* out) const;

    // Writes tangents in the direction of increasing u into the tangent element with usage index
    // `tangentIndex`, from the positions, the normals and texture coordinate set `texStage`;
    // with `wrap` the coordinates repeat (see gfx/tangents.h). D3DERR_INVALIDCALL when the
    // layout lacks one of those elements as FLOAT2/FLOAT3.
    HRESULT ComputeTangents(UINT texStage, UINT tangentIndex, bool wrap);

    // Draws subset 0, the whole mesh, as an indexed triangle list: sets the mesh's declaration,
    // stream 0 and the indices, then draws. Other subsets draw nothing.
    HRESULT DrawSubset(DWORD subset);

    // Releases the device objects; the mesh then draws nothing.
    void Release();

    UINT VertexCount() const { return vertexCount_; }
    UINT FaceCount() const { return static_cast<UINT>(indices_.size() / 3); }
    UINT Stride() const { return stride_; }
    // The vertices in process memory, Stride() bytes each.
    const std::vector<uint8_t>& Vertices() const { return vertices_; }
    const std::vector<uint32_t>& Indices() const { return indices_; }

  private:
    friend HRESULT MakeMesh(IDirect3DDevice9*, std::vector<D3DVERTEXELEMENT9>, std::vector<uint8_t>,
                            std::vector<uint32_t>, D3DPOOL, std::unique_ptr<Mesh>*);
    Mesh() = default;
    HRESULT CreateDeviceObjects();
    HRESULT WriteVertices();

    ComPtr<IDirect3DDevice9> device_;  // declared first, so it is let go after the buffers
    D3DPOOL pool_ = D3DPOOL_MANAGED;
    std::vector<D3DVERTEXELEMENT9> declaration_;  // D3DDECL_END included
    std::vector<uint8_t> vertices_;
    std::vector<uint32_t> indices_;
    UINT stride_ = 0;
    UINT vertexCount_ = 0;
    ComPtr<IDirect3DVertexBuffer9> vertexBuffer_;
    ComPtr<IDirect3DIndexBuffer9> indexBuffer_;
    ComPtr<IDirect3DVertexDeclaration9> vertexDeclaration_;
};

// Reads the .x file data[0..size) into a new mesh in `pool`.
HRESULT LoadMeshFromMemory(IDirect3DDevice9* device, const void* data, size_t size, D3DPOOL pool,
                           std::unique_ptr<Mesh>* mesh);

// The same from RCDATA resource `id` of `module`.
HRESULT LoadMeshFromResource(IDirect3DDevice9* device, HMODULE module, int id, D3DPOOL pool,
                             std::unique_ptr<Mesh>* mesh);
