// Turns generated Rgba8 pictures into the files the programs carry: DDS (BC1/BC3 through the gfx
// texture pipeline), JPEG and PNG (through stb_image_write), 8-bit paletted BMP (through the
// palette quantiser and the gfx writer).
//
// Mip chains are built with the triangle filter, on the stored values. JPEG quality is 1..100.
// Every function is pure and deterministic; an empty result means the picture could not be
// encoded (the caller reports it and stops).
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/image.h"

namespace assets {

// mipLevels: gfx::kFullMipChain or a count.
std::vector<uint8_t> EncodeDds(const gfx::ImageLevel& rgba, gfx::PixelFormat format,
                               uint32_t mipLevels);
std::vector<uint8_t> EncodeJpeg(const gfx::ImageLevel& rgba, int quality);
std::vector<uint8_t> EncodePng(const gfx::ImageLevel& rgba);
std::vector<uint8_t> EncodeBmp8(const gfx::ImageLevel& rgba);

}  // namespace assets
