// The asset generator: makes every picture and mesh the programs carry, as file bytes with fixed
// names, from fixed seeds.
//
// What is made, in order, with each file's resource id and maker: resources/asset_files.inc.
//   planet_color_large.dds  the colour map's top level at twice the map size, DXT5, one level
//                      (8192 x 4096 normally; the programs put it over planet_color.dds's chain)
//   planet_color.dds   colour map, DXT5, full mip chain     (map size, 4096 x 2048 normally)
//   planet_normal.dds  normal map, DXT1, full mip chain     (map size)
//   planet_flow.bmp    flow map, 24-bit, one level          (an eighth of the map size)
//   sky.dds            star panorama, DXT1, one level       (map size)
//   planet.x, sky.x    spheres of radius 1 and 100, MSZIP-compressed .x
//   halo.dds           DXT5, full mip chain, 256 x 256
//   rays_long.jpg 512 x 512, rays_short.jpg 256 x 256, sun.jpg 128 x 128
//   flare_380.bmp .. flare_395.bmp  the sixteen flare elements, 8-bit paletted, 128 x 128
//   splash.jpg         512 x 512, the planet with the caption "Loading..."
//   bar.jpg            256 x 16, six loading segments
//   preview.bmp        152 x 112, 8-bit paletted (both programs' preview picture)
//   dialog.bmp         240 x 170, 8-bit paletted
//   quorvane.ico       16, 32, 48 and 256 pixel images
//
// Lifecycle: GenerateAssets runs everything and returns the files in the order above; it uses
// several threads internally but its output never depends on them. `mapWidth` x `mapHeight`
// scales the three large maps (and the planet the ray caster draws from them), so tests can run a
// small version; the other pictures keep their sizes. Deterministic: same options, same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/assets/atmosphere.h"

namespace assets {

struct GeneratedFile {
    std::string name;
    std::vector<uint8_t> bytes;
    double seconds = 0.0;  // time spent making it (for --verbose); not part of the output
};

struct GeneratorOptions {
    uint32_t mapWidth = 4096;
    uint32_t mapHeight = 2048;
    // The simulated weather the planet's maps are traced through, and where its record is cached
    // between runs (empty: simulated every run, not kept).
    AtmosphereSettings weather = AtmosphereSettings{};
    std::string weatherCache;
    // Called once the weather is ready, with whether it was simulated in this run and how long
    // that took (for --verbose); may be empty.
    void (*weatherReport)(bool simulated, double seconds) = nullptr;
};

// Fails (returns false with a message) when a file could not be encoded, the caption font is
// missing or the weather's cache cannot be written.
bool GenerateAssets(const GeneratorOptions& options, std::vector<GeneratedFile>& files,
                    std::string& error);

// Names of every file GenerateAssets makes, in its order, and their resource ids.
std::vector<std::string> AssetFileNames();
std::vector<int> AssetResourceIds();

}  // namespace assets
