// The gas giant's maps: the colour map (RGB colour, alpha = cloud weight) and the tangent-space
// normal map, both from the same flow, so the relief follows the bands, eddies and storms.
//
// Map geometry (shared with the sphere mesh): texel (i, j) of a W x H map is the direction at
// u = (i + 0.5) / W, v = (j + 0.5) / H, where v = 0 is +y and u = 0 is longitude 90 degrees from
// +x towards +z (see sphere_mesh.h). Every field is evaluated on the unit sphere at that
// direction, so the maps wrap seamlessly in u and do not pinch at the poles.
//
// The weather is made by flow, not painted (tools/assets/planet_flow.h): dye laid out in a table
// of belts and zones at time 0 is carried by a divergence-free velocity field (zonal jets, the
// curl of noise, vortices, waves on the equatorial belt's edge) that changes over a few
// keyframes. Every texel is traced back through the flow (on a grid of half the map's size, the
// source points interpolated between) and takes the colour, relief and cloud weight of the dye
// at its source point, so filaments stay sharp however far they are stretched. A storm takes its
// colour from the dye wound into it with only a mild tint; cloud weight is kept off the storms,
// since the shader's four shifted cloud layers would otherwise copy a storm round the planet.
//
// Normal map: the height field is carried by the same flow, so the relief follows the same
// eddies. It is softened by a small binomial blur (wrapping in u), so the relief is gentle; then
// central differences of it along east (+u) and north (-v) in distances on the unit sphere give
// n = normalise(-s dh/deast, -s dh/dnorth, 1), packed as
// (n + 1) / 2 with alpha 255. Tangent space: x along increasing u, y = x cross outward normal
// (north), z the outward normal, as the planet's vertex program builds its frame.
//
// Pure and deterministic: the same size always gives the same bytes; rows are computed on
// several threads in fixed ranges. Any size with width = 2 x height >= 8 works (tests use small
// ones).
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/image.h"
#include "tools/assets/noise.h"

namespace assets {

struct PlanetMaps {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<float> relief;  // height field, width * height, row 0 at +y
    gfx::ImageLevel color;      // Rgba8
    gfx::ImageLevel normal;     // Rgba8, alpha 255
};

PlanetMaps MakePlanetMaps(uint32_t width, uint32_t height);

// Direction on the unit sphere of map coordinates (u, v), as described above.
Vec3f MapDirection(double u, double v);

}  // namespace assets
