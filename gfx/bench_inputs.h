// The inputs of the load benchmarks: every picture and mesh the scene loads at start, made in
// memory, deterministically, in the same formats and sizes as the real assets.
//
// Pictures are smooth bands with value noise on top (flat colours would flatter the block
// encoders), encoded with the project's own writers: DDS through ConvertImage + WriteDds, 8-bit
// BMPs through WriteBmp8, JPEGs through stb_image_write at quality 90. Meshes are
// latitude-longitude spheres with one vertex per triangle corner, written as MSZIP-compressed
// binary .x files.
//
// Each texture item carries the request the scene makes for it, in the pipeline's terms
// (TextureRequest) plus the pool and whether each number was the "default" argument, so that a
// device-side benchmark can pass the same call to any loader.
//
// Lifecycle: MakeBenchSet() once at start (a few seconds: it encodes two 4096 x 2048 DXT
// chains); the set is plain data afterwards. Pure code, no timing here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "gfx/xfile.h"

namespace gfx {

// Where the scene puts a texture or mesh; mapped to D3DPOOL_* by the device-side benchmark.
enum class BenchPool { Managed, Default, SystemMemory };

struct BenchTexture {
    std::vector<uint8_t> file;  // the picture file's bytes
    // The call: width/height kKeepImageSize and mipLevels kFullMipChain stand for the "default"
    // argument; filters ResampleFilter::Default likewise.
    TextureRequest request;
    BenchPool pool = BenchPool::Managed;
};

// One line of the benchmark's report: one asset, or a group loaded the same way (the flares).
struct BenchTextureItem {
    std::string name;
    std::vector<BenchTexture> textures;
};

struct BenchMesh {
    std::string name;
    std::vector<uint8_t> file;  // compressed binary .x
    BenchPool loadPool = BenchPool::Managed;
    // When set the mesh is cloned to the 44-byte position/normal/texcoord/tangent layout in
    // clonePool and given tangents with wrapping on (the planet); otherwise it is only loaded.
    bool cloneWithTangents = false;
    BenchPool clonePool = BenchPool::Managed;
};

struct BenchSet {
    std::vector<BenchTextureItem> textures;
    std::vector<BenchMesh> meshes;
};

// An Rgba8 picture of smooth bands and noise; the same seed gives the same texels.
ImageLevel MakeBandedPicture(uint32_t width, uint32_t height, uint32_t seed);

// A sphere of `segments` x `rings` with unshared vertices: 2 * segments * (rings - 1) triangles
// (the rings at the poles are fans of single triangles), three vertices each. Normals point out,
// or in when `inward` (a sky seen from inside, with the winding reversed to match).
XMesh MakeSphereMesh(uint32_t segments, uint32_t rings, float radius, bool inward);

// The whole set the scene loads at start.
BenchSet MakeBenchSet();

}  // namespace gfx
