/*
 * Builds benchmark inputs from integer seeds alone, so repeated runs load the same assets. Hashed
 * lattice noise feeds the banded pictures and the flare discs; these pass through a DDS, JPEG or
 * BMP writer into a byte vector, which is then paired with a load request and a pool. Meshes take
 * a parallel path, from generated sphere to compressed .x bytes. MakeBenchSet drives both paths
 * and is the place where sizes, formats, filters and seeds are chosen. The helpers share no
 * mutable state, so items can be reordered or added without changing the others.
 */
#include "gfx/bench_inputs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "gfx/bmp.h"
#include "gfx/dds.h"

// The JPEG writer's functions stay private to this file so nothing else can collide with them.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace gfx {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// Mixes a lattice point and a seed into 32 bits. The products are taken before the XORs and wrap
// modulo 2^32, which is well defined for unsigned values; the shifts then fold high bits into the
// low ones.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// Smooth noise in [0, 1): random values on a lattice of `cell` texels, interpolated bilinearly
// with a smoothstep so the cells do not show as creases.
float ValueNoise(uint32_t x, uint32_t y, uint32_t cell, uint32_t seed) {
    // `cell` must not be zero. With x = 13 and cell = 8, cx is 1, fx is 0.625 and sx is about
    // 0.684; a texel exactly on a lattice point has weight 0 and takes that point's value
    // unchanged.
    const uint32_t cx = x / cell, cy = y / cell;
    const float fx = static_cast<float>(x % cell) / cell, fy = static_cast<float>(y % cell) / cell;
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [seed](uint32_t i, uint32_t j) {
        // Dropping 8 bits leaves 24, which a float holds exactly, so the largest result is 1 -
        // 2^-24 and never rounds up to 1.
        return (Hash(i, j, seed) >> 8) * (1.0f / 16777216);
    };
    const float top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * sx;
    const float bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Rounds to nearest by adding a half before truncation: 127.6 becomes 128. The clamp has to come
// before the cast, because converting an out-of-range float to uint8_t is undefined.
uint8_t ClampByte(float v) {
    return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, v + 0.5f)));
}

// The format is set here without looking at the level, so callers must pass Rgba8 texels.
Image SingleLevel(ImageLevel level) {
    Image image;
    image.format = PixelFormat::Rgba8;
    image.levels.push_back(std::move(level));
    return image;
}

// Returns an empty vector when the conversion does not succeed. The triangle filter set here
// concerns making the file; the filters a loader is asked for are set separately in Texture.
std::vector<uint8_t> MakeDds(const ImageLevel& picture, PixelFormat format, uint32_t levels) {
    TextureRequest request;
    request.mipLevels = levels;
    request.format = format;
    request.imageFilter = request.mipFilter = ResampleFilter::Triangle;
    Image encoded;
    std::vector<uint8_t> file;
    if (ConvertImage(SingleLevel(picture), request, encoded) == ImageStatus::Ok)
        WriteDds(encoded, file);
    return file;
}

// Callback for the JPEG writer, which delivers its output in pieces; each is appended to the
// vector passed as `context`, so the order of calls is the order of the file.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

std::vector<uint8_t> MakeJpeg(const ImageLevel& picture) {
    std::vector<uint8_t> file;
    // The writer takes no row stride, so the picture's rows must be tightly packed at 4 bytes per
    // texel. It ignores the fourth channel, so the alpha noise is lost here.
    stbi_write_jpg_to_func(AppendBytes, &file, static_cast<int>(picture.width),
                           static_cast<int>(picture.height), 4, picture.bytes.data(), 90);
    return file;
}

// A flare element: a soft disc in a warm palette, with noise in its rim.
std::vector<uint8_t> MakeFlareBmp(uint32_t size, uint32_t seed) {
    PalettedPicture picture;
    picture.width = picture.height = size;
    // The three curves rise at different rates, which makes dim entries reddish and bright ones
    // pale: entry 64 is (128, 58, 11) and entry 255 is (255, 230, 180).
    for (uint32_t i = 0; i < 256; ++i) {
        const float t = i / 255.0f;
        picture.palette.push_back(
            {ClampByte(255 * std::sqrt(t)), ClampByte(230 * t), ClampByte(180 * t * t)});
    }
    picture.indices.resize(static_cast<size_t>(size) * size);
    const float centre = size * 0.5f;
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = (x + 0.5f - centre) / centre, dy = (y + 0.5f - centre) / centre;
            // Falls from 1 at the centre to 0 on the inscribed circle; the clamp keeps the corners
            // at 0. Since the noise is multiplied by it too, everything outside the circle gets
            // index 0, which is black. At fall = 0.5 the index is about 64, give or take 15.
            const float fall = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            const float noise = ValueNoise(x, y, 8, seed) - 0.5f;
            picture.indices[static_cast<size_t>(y) * size + x] =
                ClampByte(255 * fall * fall + 60 * noise * fall);
        }
    }
    std::vector<uint8_t> file;
    WriteBmp8(picture, file);
    return file;
}

// A request for `width` x `height` texels (kKeepImageSize for the picture's own).
BenchTexture Texture(std::vector<uint8_t> file, uint32_t width, uint32_t height, uint32_t levels,
                     PixelFormat format, ResampleFilter image, ResampleFilter mip, BenchPool pool) {
    BenchTexture texture;
    texture.file = std::move(file);
    texture.request.width = width;
    texture.request.height = height;
    texture.request.mipLevels = levels;
    texture.request.format = format;
    texture.request.imageFilter = image;
    texture.request.mipFilter = mip;
    texture.pool = pool;
    return texture;
}

BenchTextureItem Item(std::string name, BenchTexture texture) {
    BenchTextureItem item;
    item.name = std::move(name);
    item.textures.push_back(std::move(texture));
    return item;
}

}  // namespace

ImageLevel MakeBandedPicture(uint32_t width, uint32_t height, uint32_t seed) {
    ImageLevel level = MakeLevel(PixelFormat::Rgba8, width, height);
    // Each channel has its own bands across the rows, like the belts of a gas giant.
    std::vector<std::array<float, 3>> bands(height);
    // The bands depend only on the row, so their sines are computed once per row instead of per
    // texel.
    for (uint32_t y = 0; y < height; ++y) {
        const float v = static_cast<float>(y) / height;
        for (uint32_t c = 0; c < 3; ++c)
            bands[y][c] = 120 + 70 * std::sin(kTwoPi * v * (5 + 2 * c) + seed + c) +
                          25 * std::sin(kTwoPi * v * (17 + c) + 2.0f * seed);
    }
    // The floor of 4 matters for thin pictures: 256x16 would give 16 / 32 = 0, and ValueNoise
    // divides by the cell. A 4096x2048 picture gets 64.
    const uint32_t cell = std::max(4u, std::min(width, height) / 32);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* t = level.bytes.data() + static_cast<size_t>(y) * level.rowPitch;
        for (uint32_t x = 0; x < width; ++x, t += 4) {
            const float swirl = (ValueNoise(x, y, cell, seed) - 0.5f) * 90;
            const float fine = (ValueNoise(x, y, 4, seed + 1) - 0.5f) * 16;
            const float alpha = ValueNoise(x, y, cell * 2, seed + 2);
            for (uint32_t c = 0; c < 3; ++c)
                t[c] = ClampByte(bands[y][c] + swirl * (1.0f - 0.3f * c) + fine);
            // Alpha stays between 96 and 255, so no texel is fully transparent.
            t[3] = ClampByte(96 + 159 * alpha);
        }
    }
    return level;
}

XMesh MakeSphereMesh(uint32_t segments, uint32_t rings, float radius, bool inward) {
    XMesh mesh;
    mesh.hasNormals = mesh.hasTexcoords = true;
    // Ring 0 is the +y pole and ring `rings` the -y pole. Segment `segments` repeats the position
    // of segment 0 but with u = 1, so the texture does not run backwards across the seam.
    auto corner = [&](uint32_t ring, uint32_t segment) {
        const float theta = kTwoPi * 0.5f * ring / rings, phi = kTwoPi * segment / segments;
        const Vector3 n{std::sin(theta) * std::cos(phi), std::cos(theta),
                        std::sin(theta) * std::sin(phi)};
        mesh.positions.push_back({n.x * radius, n.y * radius, n.z * radius});
        mesh.normals.push_back(inward ? Vector3{-n.x, -n.y, -n.z} : n);
        mesh.texcoords.push_back(
            {static_cast<float>(segment) / segments, static_cast<float>(ring) / rings});
        // Must follow the push of the position: the index is that of the newest vertex, so the
        // list simply counts 0, 1, 2 and so on.
        mesh.indices.push_back(static_cast<uint32_t>(mesh.positions.size() - 1));
    };
    using Corner = std::pair<uint32_t, uint32_t>;
    // Swapping two corners reverses the winding, keeping the front face on the side the flipped
    // normals point to.
    auto triangle = [&](Corner a, Corner b, Corner c) {
        if (inward)
            std::swap(b, c);
        corner(a.first, a.second);
        corner(b.first, b.second);
        corner(c.first, c.second);
    };
    // Each cell is split into two triangles, except at the poles, where one of them would have two
    // corners on the same point and no area. A 128x64 sphere thus has 2 * 128 * 63 = 16128
    // triangles.
    for (uint32_t r = 0; r < rings; ++r) {
        for (uint32_t s = 0; s < segments; ++s) {
            // Clockwise seen from outside (the front face in a left-handed world).
            if (r != 0)
                triangle({r, s}, {r, s + 1}, {r + 1, s});
            if (r + 1 != rings)
                triangle({r, s + 1}, {r + 1, s + 1}, {r + 1, s});
        }
    }
    return mesh;
}

BenchSet MakeBenchSet() {
    using F = ResampleFilter;
    constexpr uint32_t kKeep = kKeepImageSize, kFull = kFullMipChain;
    BenchSet set;

    const ImageLevel planet = MakeBandedPicture(4096, 2048, 1);
    set.textures.push_back(
        Item("colour map DXT5 4096x2048 chain -> DXT5",
             Texture(MakeDds(planet, PixelFormat::Bc3, kFull), 4096, 2048, kFull, PixelFormat::Bc3,
                     F::Triangle, F::Triangle, BenchPool::Managed)));
    const ImageLevel bumps = MakeBandedPicture(4096, 2048, 2);
    set.textures.push_back(
        Item("normal map DXT1 4096x2048 chain -> A8R8G8B8",
             Texture(MakeDds(bumps, PixelFormat::Bc1, kFull), 4096, 2048, kFull, PixelFormat::Bgra8,
                     F::Default, F::Default, BenchPool::Managed)));
    const ImageLevel sky = MakeBandedPicture(4096, 2048, 3);
    set.textures.push_back(
        Item("sky DXT1 4096x2048 1 level -> DXT5",
             Texture(MakeDds(sky, PixelFormat::Bc1, 1), 4096, 2048, 1, PixelFormat::Bc3,
                     F::Triangle, F::Triangle, BenchPool::Managed)));

    // These files hold a single picture, so a full chain request makes the loader produce the
    // smaller levels itself.
    auto sun = [&](std::vector<uint8_t> file) {
        return Texture(std::move(file), kKeep, kKeep, kFull, PixelFormat::Bgra8, F::Default,
                       F::Point, BenchPool::Managed);
    };
    set.textures.push_back(Item("sun DXT5 256x256 -> A8R8G8B8",
                                sun(MakeDds(MakeBandedPicture(256, 256, 4), PixelFormat::Bc3, 1))));
    for (uint32_t size : {512u, 256u, 128u})
        set.textures.push_back(
            Item("sun JPEG " + std::to_string(size) + "x" + std::to_string(size) + " -> A8R8G8B8",
                 sun(MakeJpeg(MakeBandedPicture(size, size, 5 + size)))));

    BenchTextureItem flares;
    flares.name = "16 flare BMPs 128x128 8-bit -> A8R8G8B8";
    for (uint32_t i = 0; i < 16; ++i)
        flares.textures.push_back(Texture(MakeFlareBmp(128, 100 + i), kKeep, kKeep, kFull,
                                          PixelFormat::Bgra8, F::Default, F::Triangle,
                                          BenchPool::Managed));
    set.textures.push_back(std::move(flares));

    set.textures.push_back(
        Item("splash JPEG 512x512 -> A8R8G8B8 default pool",
             Texture(MakeJpeg(MakeBandedPicture(512, 512, 6)), kKeep, kKeep, kFull,
                     PixelFormat::Bgra8, F::Default, F::Point, BenchPool::Default)));
    set.textures.push_back(
        Item("bar JPEG 256x16 -> A8R8G8B8 default pool",
             Texture(MakeJpeg(MakeBandedPicture(256, 16, 7)), kKeep, kKeep, kFull,
                     PixelFormat::Bgra8, F::Default, F::Point, BenchPool::Default)));

    BenchMesh planetMesh;
    planetMesh.name = "planet mesh";
    planetMesh.file = WriteXFile(MakeSphereMesh(128, 64, 1.0f, false), XFileEncoding::Compressed);
    planetMesh.loadPool = BenchPool::SystemMemory;
    planetMesh.cloneWithTangents = true;
    planetMesh.clonePool = BenchPool::Managed;
    set.meshes.push_back(std::move(planetMesh));

    BenchMesh skyMesh;
    skyMesh.name = "sky mesh";
    skyMesh.file = WriteXFile(MakeSphereMesh(128, 64, 50.0f, true), XFileEncoding::Compressed);
    skyMesh.loadPool = BenchPool::Managed;
    set.meshes.push_back(std::move(skyMesh));
    return set;
}

}  // namespace gfx
