// The planet's detail map: a small texture that tiles in both directions, read where the camera
// comes close enough to magnify the colour map's texels. It holds a warp: red and green are x and
// y of the curl of a smooth stream function (gradient noise, one octave, 16 x 32 lattice cells
// per tile), each standardised and stored as 127.5 + 40 v; blue is 128 and alpha 255. The shader
// moves its reads of the colour and normal maps by the warp, a fraction of a colour texel, so the
// map's magnified soft edges break into small eddies of its own colours. Neutral on average, it
// moves nothing where its mips average it out.
//
// The lattice divides the tile, so the texture repeats without a seam at any mip level. Its
// features are a fixed part of the tile at any size. Pure and deterministic: the same size always
// gives the same bytes. Any power-of-two size of 64 or more works.
#pragma once

#include <cstdint>

#include "gfx/image.h"

namespace assets {

// A size x size Rgba8 detail map, as described above.
gfx::ImageLevel MakeDetailMap(uint32_t size);

}  // namespace assets
