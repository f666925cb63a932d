// Jupiter's zonal winds at the cloud tops, as the atmosphere's forcing holds them: the latitude
// and peak speed of each prograde jet and of the major retrograde ones, and a smooth profile
// through them.
//
// Units: latitudes in degrees (+90 north), used directly as latitudes on the map's sphere (the
// band table is laid out in the same planetographic degrees); speeds in m/s, east positive, in
// the frame that turns with the planet's interior (System III).
//
// The profile passes through every listed extreme with zero slope and runs between two
// neighbours along a half cosine, so each jet keeps its latitude and speed and the shear between
// them is smooth; beyond the last listed jets it falls to zero at the poles.
//
// Pure: a table and a function of it.
#pragma once

#include <vector>

namespace assets {

struct JetExtreme {
    float latitude;  // degrees
    float speed;     // m/s, east positive
};

// The measured extremes, south to north.
const std::vector<JetExtreme>& JupiterJets();

// The eastward wind at a latitude through the given extremes (sorted south to north), m/s.
double ZonalWindAt(const std::vector<JetExtreme>& jets, double latitudeDeg);

}  // namespace assets
