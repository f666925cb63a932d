// The planet's detail map: a small grey texture that tiles in both directions, laid over the
// colour map where the camera comes close enough to magnify its texels, so the fine grain,
// filaments and cells the map shows at its finest scale go on below it.
//
// Content: gradient noise on a lattice that wraps at the tile's edges (every lattice period
// divides the tile), so the texture repeats without a seam at any mip level. Filaments are ridges
// of noise stretched three to one along x (the map's east: the zonal shear draws the fine dye out
// along the bands) and curled by a gentle warp; under them, a fractal grain of cells a few texels
// across. The field is standardised and stored as 127.5 + 40 v in all three colour channels, alpha
// 255, so its mean is neutral: the shader multiplies the colour map by 1 + g (2 d - 1), which
// leaves the map's colour where it was on average and fades to nothing as the mips average the
// texture towards its mean.
//
// Pure and deterministic: the same size always gives the same bytes. Any power-of-two size of 64
// or more works (the lattice periods scale with it).
#pragma once

#include <cstdint>

#include "gfx/image.h"

namespace assets {

// A size x size Rgba8 detail map, as described above.
gfx::ImageLevel MakeDetailMap(uint32_t size);

}  // namespace assets
