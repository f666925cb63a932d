// BMP files: reader for uncompressed 8-bit paletted and 24-bit pictures, and writers for both.
//
// A file is a 14-byte file header ("BM", file size, reserved, offset of the texels), an info
// header of 40 bytes or one of its longer successors (V4 108, V5 124 bytes), a palette of 4-byte
// B, G, R, x entries (8-bit only: biClrUsed entries, or 256 when that is 0), then rows of texels
// padded to a multiple of 4 bytes. A positive height stores the bottom row first, a negative one
// the top row first. Run-length compression, bit fields, other depths and the old 12-byte core
// header are Unsupported. An index beyond the palette is Invalid. Dimensions above
// kMaxImageDimension are Unsupported.
//
// The reader gives one Rgba8 level, top row first, alpha 255. The writers store bottom-up files
// with a 40-byte info header. Pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/image.h"

namespace gfx {

// True when the data starts with "BM".
bool IsBmpFile(const uint8_t* data, size_t size);

ImageStatus ReadBmp(const uint8_t* data, size_t size, Image& out);

// A picture of palette indices, top row first, width bytes per row.
struct PalettedPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> indices;
    std::vector<std::array<uint8_t, 3>> palette;  // R, G, B; at most 256 entries
};

// Writes an 8-bit paletted BMP. Invalid when the sizes disagree or an index is beyond the palette.
ImageStatus WriteBmp8(const PalettedPicture& picture, std::vector<uint8_t>& out);

// Writes a 24-bit BMP from an Rgba8 level (alpha dropped).
ImageStatus WriteBmp24(const ImageLevel& rgba, std::vector<uint8_t>& out);

}  // namespace gfx
