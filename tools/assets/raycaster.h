// A small CPU ray caster that shows the generated maps the way the show does: the planet (unit
// sphere) lit from the side by a distant sun in the x-z plane, its normal map for relief, four
// drifting copies of the colour map as high haze, a thin atmosphere rim and glow, and the star
// field behind it. It renders the splash, preview and dialog pictures and the program icon.
//
// Units: the planet has radius 1; the camera sits at `distance` from its centre; angles are
// degrees. Every pixel averages samples x samples rays on a regular grid, so small pictures are
// free of aliasing. Output is Rgba8 with alpha 255, or, with transparentBackground, alpha = how
// much the planet and its glow cover the pixel and the stars left out (for the icon).
//
// Pure and deterministic; rows run on several threads in fixed ranges. The maps are only read.
#pragma once

#include <cstdint>

#include "gfx/image.h"
#include "tools/assets/planet_maps.h"

namespace assets {

struct ViewSettings {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t samples = 2;       // per pixel side
    float distance = 3.2f;      // camera to planet centre, planet radii
    float fieldOfView = 45.0f;  // vertical, degrees
    float cameraYaw = 10.0f;    // camera position around y, degrees from +z
    float cameraPitch = 12.0f;  // camera height, degrees above the equator
    float sunAngle = 150.0f;    // sun direction (cos a, 0, sin a), degrees
    float offsetX = 0.0f;       // shifts the planet in the picture (fractions of the width)
    float offsetY = 0.0f;       // and of the height, positive down
    bool transparentBackground = false;
};

gfx::ImageLevel RenderPlanetView(const PlanetMaps& planet, const gfx::ImageLevel& sky,
                                 const ViewSettings& view);

}  // namespace assets
