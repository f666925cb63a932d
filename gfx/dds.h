// DDS files holding BC1 (DXT1) or BC3 (DXT5) textures: reader and writer.
//
// A file is the magic "DDS ", a 124-byte header with a 32-byte pixel format, then the levels
// from the largest down, each a run of 4 x 4 blocks (8 bytes for BC1, 16 for BC3), rows of blocks
// from the top. The reader accepts one level (mip count 0 or 1) or a chain of up to the full
// count; DX10 headers, cube maps, volumes and uncompressed formats are Unsupported. Sizes are
// checked against the data in 64-bit arithmetic; dimensions above kMaxImageDimension are
// Unsupported; bytes after the last level are ignored.
//
// Pure functions; the output image owns its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/image.h"

namespace gfx {

constexpr size_t kDdsHeaderBytes = 4 + 124;

// True when the data starts with the DDS magic.
bool IsDdsFile(const uint8_t* data, size_t size);

// A DDS file's levels where they lie in the file, for callers that copy them straight to their
// destination. The pointers are into the caller's data and live as long as it does.
struct DdsLevelView {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowPitch = 0;  // one row of blocks
    const uint8_t* bytes = nullptr;
};

struct DdsView {
    PixelFormat format = PixelFormat::Bc1;
    std::vector<DdsLevelView> levels;  // level 0 is the largest
};

// Checks a BC1/BC3 DDS file as ReadDds does and describes its levels without copying them.
ImageStatus ViewDds(const uint8_t* data, size_t size, DdsView& out);

// Reads a BC1/BC3 DDS file into an image of format Bc1 or Bc3.
ImageStatus ReadDds(const uint8_t* data, size_t size, Image& out);

// Writes a Bc1 or Bc3 image with all its levels (level n must be the chain's level n of level 0).
// Unsupported for other formats, Invalid for an inconsistent image.
ImageStatus WriteDds(const Image& image, std::vector<uint8_t>& out);

}  // namespace gfx
