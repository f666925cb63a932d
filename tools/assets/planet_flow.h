// The gas giant's weather, as a flow: a table of latitude bands with their colours and jets, a
// divergence-free velocity field on the sphere (zonal jets, the curl of noise, vortices and a
// row of waves on the equatorial belt's edge) that changes over a few keyframes, and backward
// tracing through it, so that dye laid out in bands is folded into eddies, rolled into vortices
// and shredded in a storm's wake the way real clouds are.
//
// Units: directions on the unit sphere; latitudes in degrees (+90 at +y); velocities in radians
// per unit of flow time, the flow running from time 0 to 1. Frames: east = normalise(y x p),
// north = p x east, so (east, north, p) is right-handed; a stream function psi gives the
// velocity p x grad(psi), eastward where psi falls northward, and relative vorticity laplacian
// of psi (positive = turning from east to north).
//
// Lifecycle: a PlanetFlow is built once (the band table, the vortices, the velocity keyframes
// on a longitude-latitude grid) and then only read, from any number of threads. Every result is
// a pure function of its arguments: the same flow always gives the same numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/assets/noise.h"

namespace assets {

struct Rgb {
    float r, g, b;  // sRGB, 0..1
};

// One band between two latitudes, south to north.
struct Band {
    float south, north;  // degrees
    Rgb colour;
    bool belt;         // dark belt (cyclonic shear) or light zone (anticyclonic)
    float turbulence;  // 0..1: how strongly its edges are stirred
    float relief;      // height of its cloud deck, zones higher
};

// A vortex: an elliptic bump of the stream function, turning with the shear it sits in.
struct Vortex {
    Vec3f centre;
    float halfWidth, halfHeight;  // radians along east and north
    float strength;               // stream-function amplitude, signed by the local shear
    float tint;                   // -1 dark .. +1 light: a mild tint on the dye it holds
    Rgb hue;                      // the tint's colour
};

// The dye the flow carries, at the source point of a trace.
struct Dye {
    Rgb colour;
    float relief;
    float cloud;  // 0..1 cloud weight
};

class PlanetFlow {
  public:
    // `gridWidth` x `gridWidth / 2` cells per velocity keyframe.
    explicit PlanetFlow(uint32_t gridWidth = 1024);

    const std::vector<Band>& Bands() const { return bands_; }
    const std::vector<Vortex>& Vortices() const { return vortices_; }

    // Eastward speed of the zonal jets at a latitude, radians per unit time.
    float ZonalSpeed(float latitudeDeg) const;
    // The velocity at p at flow time t (0..1), from the keyframes.
    Vec3f Velocity(Vec3f p, float t) const;
    // Where the dye now at p was at time 0: the flow traced back with `steps` midpoint steps.
    Vec3f TraceBack(Vec3f p, int steps) const;
    // The dye laid out at time 0 at p0.
    Dye InitialDye(Vec3f p0) const;
    // The vortices' mild tint and how much of a distinctive feature lies at p (0..1), at the end.
    float FeatureWeight(Vec3f p, Rgb* tint, float* tintWeight) const;

  private:
    // A zonal jet: a Gaussian profile of eastward speed around a latitude.
    struct Jet {
        float latitude;  // degrees
        float speed;     // radians per unit time, east positive
        float width;     // degrees
    };

    Vec3f FieldVelocity(Vec3f p, float t) const;  // straight from the definition, for the grid

    // The vortices whose reach covers a latitude, by whole degree from the south pole.
    const std::vector<uint16_t>& VorticesNear(Vec3f p) const;

    std::vector<Band> bands_;
    std::vector<Jet> jets_;
    std::vector<Vortex> vortices_;
    std::vector<std::vector<uint16_t>> vortexRows_;  // 180 one-degree rows
    NoiseField stir_;
    NoiseField mottle_;
    uint32_t gridWidth_, gridHeight_;
    static constexpr int kKeyframes = 4;
    std::vector<Vec3f> grid_;  // kKeyframes x gridHeight x gridWidth velocities
};

// Direction of latitude / longitude in degrees, on the map's own longitude origin (see
// planet_maps.h): longitude 0 is u = 0.
Vec3f DirectionOf(float latitudeDeg, float longitudeDeg);

}  // namespace assets
