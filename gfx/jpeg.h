// JPEG pictures (baseline and progressive) decoded through stb_image.
//
// Greyscale and colour files both give one Rgba8 level, top row first, alpha 255. The data is
// probed for its size before decoding so that pictures above kMaxImageDimension are refused
// without allocating. stb_image does not say why a file failed in a machine-readable way, so its
// messages are sorted: "not supported" ones give Unsupported, the rest Invalid, and a file
// whose data ends before its end-of-image marker is Truncated when the decoder refuses it.
//
// Pure function; stb_image keeps no state between calls here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/image.h"

namespace gfx {

// True when the data starts with the JPEG start-of-image marker FF D8 FF.
bool IsJpegFile(const uint8_t* data, size_t size);

ImageStatus ReadJpeg(const uint8_t* data, size_t size, Image& out);

}  // namespace gfx
