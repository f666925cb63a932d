// The program icon file: packs pictures of one icon at 16, 32, 48 and 256 texels into `.ico`
// bytes.
//
// Layout (little-endian): a 6-byte directory header (reserved 0, type 1, image count 4), four
// 16-byte entries (width and height bytes, 0 meaning 256; colour count 0; planes 1; 32 bits per
// texel; byte size and file offset of the image), then the images in the order 16, 32, 48, 256.
// The three small images are 32-bit DIBs: a 40-byte info header whose height is twice the size
// (colour rows plus mask rows), B, G, R, A rows bottom-up, then a 1-bit AND mask bottom-up with
// rows padded to 4 bytes (bit set, meaning transparent, where alpha is below 128, for renderers
// that ignore alpha). The 256 image is a PNG file, as large icons are stored.
//
// Lifecycle: a pure function. `render(size)` is called once per size and must return an Rgba8
// level of exactly size x size (top row first, straight alpha); otherwise the result is empty.
// Deterministic: the same pictures give the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "gfx/image.h"

namespace assets {

constexpr uint32_t kIconSizes[4] = {16, 32, 48, 256};

std::vector<uint8_t> MakeIconFile(const std::function<gfx::ImageLevel(uint32_t size)>& render);

}  // namespace assets
