// The flow map: the velocity that made the planet's colour map, as a small texture the show plays
// forward so that the belts and zones stream along their jets and the storms turn.
//
// Texel (i, j) of a W x H map holds the velocity at map coordinates ((i + 0.5) / W, (j + 0.5) / H)
// (planet_maps.h: u east, v south) at the moment the colour map shows (flow time 1), as the rate
// of change of the map coordinates: red = du/dt, green = dv/dt, each stored as
// 128 + 127 x rate / (3 scale), clamped to 1..255; blue the texel's phase offset (0..255 for a
// fraction 0..1 of the show's flow period: smooth noise, so the copies' cross-fades are not all
// in step and the planet never softens and sharpens as a whole); alpha 255. `scale` is the speed of
// the fastest zonal jet in map widths per unit of flow time as if it ran on the equator (its arc
// speed / 2 pi), so a rate of 1 scale is that jet's pace (the show decides how fast that is on the
// screen), and full scale is three times it: the great storm's rim, on top of the jet beside it,
// runs faster than any jet alone. Rates beyond it (only near the poles, where a little arc is a lot
// of u) are clamped. The flow's east (planet_flow.h) is toward growing u.
//
// Pure and deterministic; rows are computed on several threads.
#pragma once

#include <cstdint>

#include "gfx/image.h"
#include "tools/assets/planet_flow.h"

namespace assets {

// The map's scale: the fastest zonal jet's arc speed / 2 pi, map widths per unit flow time.
float FlowMapScale(const PlanetFlow& flow);

// A width x height Rgba8 flow map of `flow`, as described above.
gfx::ImageLevel BakeFlowMap(const PlanetFlow& flow, uint32_t width, uint32_t height);

// The rate a stored byte stands for, in units of the scale: 3 (byte - 128) / 127.
inline float FlowRate(uint8_t stored) {
    return 3.0f * (static_cast<float>(stored) - 128.0f) / 127.0f;
}

}  // namespace assets
