// The gas giant's maps: the colour map (RGB colour, alpha = cloud weight) and the tangent-space
// normal map, both from the same flow, so the relief follows the bands, eddies and storms.
//
// Map geometry (shared with the sphere mesh): texel (i, j) of a W x H map is the direction at
// u = (i + 0.5) / W, v = (j + 0.5) / H, where v = 0 is +y and u = 0 is longitude 90 degrees from
// +x towards +z (see sphere_mesh.h). Every field is evaluated on the unit sphere at that
// direction, so the maps wrap seamlessly in u and do not pinch at the poles.
//
// The weather is made by flow, not painted (tools/assets/planet_flow.h): dye laid out in a table
// of belts and zones and fed all the time by small sources (mottling at several octaves,
// granules, plumes, the storms' own colours) is carried by the winds of a simulated atmosphere
// (tools/assets/atmosphere.h: jets held at Jupiter's measured profile that go unstable, storms
// that are vortices of the flow, convective pulses), recorded as snapshots over the span the
// dye needs. Every texel of the map has its own history: its path is traced back through the
// time-varying winds (32 midpoint steps, velocity read from a cube grid per snapshot) and the dye
// met on the way is gathered, the most recent weighing most, together with the dye at the far end
// of the path, which the shear has stretched into the thinnest filaments. The far part gets a
// three-tap blur, since in chaotic flow neighbouring paths end far apart and it would otherwise
// speckle. The storms' own shapes (rims, cores, the hot spots' festoons) are then drawn over the
// traced dye at part strength, where the simulation left the storms, so they stay crisp where the
// trace blurs them. Cloud weight is kept off the storms, since the shader's four shifted cloud
// layers would otherwise copy a storm round the planet.
//
// Normal map: the height field is gathered along the same paths, so the relief follows the same
// eddies. It is softened by a 5-tap binomial blur (wrapping in u), so the relief is gentle and
// has no creases of its own; then
// central differences of it along east (+u) and north (-v) in distances on the unit sphere give
// n = normalise(-s dh/deast, -s dh/dnorth, 1), packed as
// (n + 1) / 2 with alpha 255. Tangent space: x along increasing u, y = x cross outward normal
// (north), z the outward normal, as the planet's vertex program builds its frame.
//
// Pure and deterministic: the same size and weather always give the same bytes; rows are computed
// on several threads in fixed ranges. Any size with width = 2 x height >= 8 works (tests use small
// ones).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "tools/assets/atmosphere.h"
#include "tools/assets/noise.h"

namespace assets {

struct PlanetMaps {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<float> relief;  // height field, width * height, row 0 at +y
    gfx::ImageLevel color;      // Rgba8
    gfx::ImageLevel normal;     // Rgba8, alpha 255
    // The velocity the colour map was made with (flow_map.h), an eighth of the map's size each
    // way (at least 64 x 32).
    gfx::ImageLevel flow;
};

// How densely each texel's history is traced. The full-size map follows one path from each
// texel's centre and softens the far ends with a three-tap blur (a quarter to each side). The
// large map (twice the size, the top level of the close views) follows 2 x 2 paths spread over
// the texel and takes their mean, which already evens out most of the speckle, so its far ends
// are softened less (a sixth to each side) and its filaments stay a texel thin.
struct MapTracing {
    uint32_t pathsPerAxis = 1;
    float farBlurSide = 0.25f;
};
constexpr MapTracing kLargeMapTracing = {2, 1.0f / 6.0f};

PlanetMaps MakePlanetMaps(uint32_t width, uint32_t height, const AtmosphereRecord& weather,
                          const MapTracing& tracing = {});

// The simulation the program's maps are traced through.
AtmosphereSettings PlanetWeatherSettings();
// The weather of `settings` with the planet's jets and storms: read from `cachePath` when that
// file holds a record of these very inputs and this simulator, else simulated and, when a path is
// given, written there. `simulated` says which. Fails only when the record cannot be written.
bool PlanetWeather(const AtmosphereSettings& settings, const std::string& cachePath,
                   AtmosphereRecord& weather, bool& simulated, std::string& error);

// Direction on the unit sphere of map coordinates (u, v), as described above.
Vec3f MapDirection(double u, double v);

}  // namespace assets
