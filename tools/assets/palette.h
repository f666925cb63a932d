// Reduces an Rgba8 picture to at most 256 colours for 8-bit paletted BMP files.
//
// A picture with 256 distinct colours or fewer keeps them exactly. Otherwise the palette comes
// from median cut (the box with the largest spread times the square root of its pixel count is
// split at the median of its longest axis, until there are 256 boxes) refined by a few rounds of
// k-means, and every pixel takes its nearest palette colour. There is no dithering: the pictures
// are smooth gradients and stars, where dither noise looks worse than the small steps left.
// Alpha is ignored.
//
// Pure and deterministic (ties are broken by colour value, never by memory order).
#pragma once

#include "gfx/bmp.h"
#include "gfx/image.h"

namespace assets {

gfx::PalettedPicture QuantizeToPalette(const gfx::ImageLevel& rgba);

}  // namespace assets
