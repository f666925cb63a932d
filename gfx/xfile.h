// Reader and writer for DirectX .x mesh files in the binary forms, plain ("xof 0303bin 0032")
// and MSZIP-compressed ("xof 0303bzip0032").
//
// What is read: optional template definitions (skipped; the standard templates are assumed), and
// one Mesh, either at top level or inside Frames. The Mesh gives positions and polygons; its
// MeshNormals and MeshTextureCoords children give normals (through their own per-face indices)
// and one set of texture coordinates. Any other child object (materials, skinning, ...) is
// skipped. The result is a triangle list: polygons with more than three corners are split as a
// fan from their first corner, keeping their winding. A vertex that faces use with different
// normals is split into one vertex per normal; vertices keep their file order and splits follow
// them, so a file whose normals are indexed like its vertices reads back with the same vertices.
// The transform is the product of the FrameTransformMatrix of every Frame around the mesh
// (innermost first), or the identity.
//
// What is written: a Frame "Root" holding an identity-or-given FrameTransformMatrix and the Mesh
// with MeshNormals (indexed like the vertices) and MeshTextureCoords, no templates and no
// materials, data as integer and float lists with 4-byte floats, optionally MSZIP-compressed.
//
// Units: whatever the file holds (the scene uses radii of the planet). Texture coordinates are
// (u, v) with v growing downwards in the picture.
//
// Hostile input: (pointer, size) in, every read checked against the end, sizes in 64 bits, at most
// kXFileMaxVertices vertices and kXFileMaxFaces faces, and a compressed file may claim at most
// kMszipMaxOutput bytes. Errors are distinct: Truncated (the data stops early), Invalid (it breaks
// the format), Unsupported (a valid file of a kind this reader does not take: text form, a
// version other than 3.x, more than one mesh, no mesh). Stateless; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/parse_status.h"
#include "gfx/math3d.h"
#include "gfx/matrix.h"

constexpr uint32_t kXFileMaxVertices = 4u * 1024 * 1024;
constexpr uint32_t kXFileMaxFaces = 4u * 1024 * 1024;
constexpr uint32_t kXFileMaxPolygonCorners = 1024;

struct TexCoord {
    float u, v;
};

struct XMesh {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;     // same length as positions; zero where the file has none
    std::vector<TexCoord> texcoords;  // same length as positions; zero where the file has none
    std::vector<uint32_t> indices;    // three per triangle, into the arrays above
    bool hasNormals = false;
    bool hasTexcoords = false;
    Matrix transform = MatrixIdentity();
};

// Ok, Truncated, Invalid or Unsupported as above; never TooLarge (a compressed file claiming more
// than the cap is Unsupported).
using XFileStatus = ParseStatus;

// Reads the mesh from data[0..size). On failure `mesh` is left empty.
XFileStatus ReadXFile(const void* data, size_t size, XMesh& mesh);

enum class XFileEncoding {
    Binary,      // "xof 0303bin 0032"
    Compressed,  // "xof 0303bzip0032"
};

// Writes `mesh` (normals and texture coordinates written whatever the flags say, one per vertex).
// The indices must be a multiple of three and below the vertex count; the writer does not check.
std::vector<uint8_t> WriteXFile(const XMesh& mesh, XFileEncoding encoding);
