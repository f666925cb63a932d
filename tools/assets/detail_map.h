// The planet's detail map: a small texture that tiles in both directions, laid over the colour
// map where the camera comes close enough to magnify its texels, so the fine grain, filaments
// and cells the map shows at its finest scale go on below it. Three fields, each standardised and
// stored as 127.5 + 40 v, so each is neutral on average and fades to nothing as the mips average
// the texture towards its mean; alpha is 255.
//
//   blue: grain, made the way the colour map is made, in miniature. A mottled dye (gradient noise
//     in cells of 8 x 4 and 4 x 2 texels) is gathered along each texel's path traced back through
//     a flow, the most recent dye weighing most. The flow is zonal jets of random strength, lanes
//     about 8 texels apart, which draw the mottling out into filaments along x (the map's east),
//     and eddies about 16 texels across that curl it into small cells. The shader scales the
//     colour map by it.
//   red, green: a warp, x and y of the curl of a smooth stream function (cells of 64 x 32 texels
//     and two finer octaves). The shader moves the colour map's reads by it, a fraction of a
//     colour texel, so the map's own soft edges break up into small eddies in the map's own
//     colours.
//
// Every lattice period divides the tile and the traced paths wrap with it, so the texture repeats
// without a seam at any mip level.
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
