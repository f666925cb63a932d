// The sky panorama: a longitude-latitude map of a dark star field with a soft galactic band and
// dust lanes along its middle (v = 0.5).
//
// Map geometry as in planet_maps.h. Stars are placed uniformly on the sphere (uniform height y
// and longitude from a fixed-seed generator), so the poles of the map are not crowded, plus a
// second population concentrated towards the band. Each star is a small Gaussian whose width is
// measured as an angle on the sphere, splatted into every texel it reaches with the longitude
// wrapped, so stars near the seam or the poles stay round and continuous. Most stars are faint,
// few bright, with slight colour variation. Values are display values, 0..1 per channel.
//
// Pure and deterministic: the same size gives the same bytes. The star count follows the map's
// area, so small maps (for tests) keep the same look at a lower resolution.
#pragma once

#include <cstdint>

#include "gfx/image.h"

namespace assets {

// An Rgba8 level of width x height (width = 2 x height), alpha 255.
gfx::ImageLevel MakeSkyMap(uint32_t width, uint32_t height);

}  // namespace assets
