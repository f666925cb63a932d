// A few statistics of an equirectangular gas-giant colour map, the most robust of those a real
// planet is measured by: how many strong light and dark bands it has, how saturated it is, and
// how much of its fine structure runs north-south against east-west. The map is first
// box-averaged to 512 x 256 and read in CIELAB over latitudes within 60 degrees, as the shared
// measuring tool does, so the figures compare with its report and the real map's.
//
// Units: L* 0..100, chroma C* in CIELAB units; the gradient ratio is dimensionless (east-west
// gradients measured in physical distance, that is divided by cos(latitude)). Pure.
#pragma once

#include <cstdint>
#include <vector>

namespace assets {

struct PlanetStats {
    int strongBands = 0;      // light/dark bands of at least 2 L* against their 8-degree mean
    double meanChroma = 0.0;  // mean C*
    double fineGradientRatio = 0.0;  // sum of north-south over east-west squared L* gradients
    // Along-band L* variation (each row's mean removed), standard deviation over 40-70 degrees
    // of latitude divided by that over 0-30: how busy the high latitudes are.
    double highLatitudeEddyRatio = 0.0;
    double fineGrain = 0.0;  // L* standard deviation left after a 1-texel Gaussian blur
    double polarA = 0.0;     // mean a* beyond 60 degrees: negative for blue-grey hoods
};

// `rgb`: width x height texels, 3 bytes each (sRGB), row 0 at the north pole; width = 2 x height,
// both multiples of 512 x 256.
PlanetStats MeasurePlanet(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height);

}  // namespace assets
