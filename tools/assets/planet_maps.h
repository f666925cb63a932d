// The gas giant's maps: one height field on the sphere gives both the colour map (RGB colour,
// alpha = cloud weight) and the tangent-space normal map, so relief follows the bands and storms.
//
// Map geometry (shared with the sphere mesh): texel (i, j) of a W x H map is the direction at
// u = (i + 0.5) / W, v = (j + 0.5) / H, where v = 0 is +y and u = 0 is longitude 90 degrees from
// +x towards +z (see sphere_mesh.h). Every field is evaluated on the unit sphere at that
// direction, so the maps wrap seamlessly in u and do not pinch at the poles.
//
// The field: latitude bands of varied width and two hues each (a fixed, seeded table), their
// edges made turbulent by stages of domain warping with noise stretched along longitude and
// sheared by alternating zonal jets (the noise is sampled on the sphere turned about the polar
// axis by a latitude-dependent angle), so edges lean into chevrons and festoons and fine detail
// becomes smooth filaments. A great oval, a few larger ovals and strings of small white ones
// swirl the field around them; the poles are darker, bluer and broken into finer eddies. Cloud
// weight is non-zero in a few latitude bands with soft edges, broken up along the same flow.
//
// Normal map: the height field follows the bands and storms through the broad flow only and is
// softened by a small binomial blur (wrapping in u), so the relief is gentle; then central
// differences of it along east (+u) and north (-v) in
// distances on the unit sphere, n = normalise(-s dh/deast, -s dh/dnorth, 1), packed as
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
