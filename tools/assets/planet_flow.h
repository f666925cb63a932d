// The gas giant's weather, as a flow: a table of latitude bands with their colours, a population
// of storms placed where such storms live, the winds of a simulated atmosphere (atmosphere.h) in
// which those storms are vortices that drift, merge and shed wakes, and the dye the flow carries:
// band colours, mottling at several scales and the storms' own colours, laid down everywhere and
// all the time.
//
// A texel's colour is the dye gathered along its path traced back through the flow, the most
// recent dye weighing most (planet_maps.h). Dye laid down in one band and carried by an eddy
// into the next is stretched by the jets into thin filaments, chevrons and wakes; where the flow
// is calm the mottling stays granular; inside a vortex the path circles, so the storm shows rings.
//
// Units: directions on the unit sphere; latitudes and longitudes in degrees (+90 at +y, longitude
// as the map's, growing east with u); velocities in radians per unit of flow time, where one unit
// is kDaysPerFlowUnit simulated days and flow time 1 is the map's moment. East is toward growing
// u (atmosphere.h's EastAt), so the map seen from outside with north up has east on the right,
// and the storms turn as they do on the real planet.
//
// Lifecycle: a PlanetFlow is built in two steps: the bands and storms (enough to seed the
// simulation: Seeds), then the weather (SetWeather), which moves the storms to where the
// simulation took them and keeps its winds on cube grids. Then it is only read, from any number of
// threads. Everything is a pure function of its arguments.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tools/assets/atmosphere.h"
#include "tools/assets/cube_grid.h"
#include "tools/assets/noise.h"

namespace assets {

struct Rgb {
    float r, g, b;  // sRGB, 0..1
};

// A colour in CIELAB (D65), the palette's own terms.
struct Lab {
    float l, a, b;
};
Rgb ToRgb(Lab lab);
Lab ToLab(Rgb rgb);

// One band between two latitudes, south to north, with its colour as the palette sets it.
struct Band {
    float south, north;  // degrees
    bool belt;           // dark belt (cyclonic shear) or light zone (anticyclonic)
    Lab colour;
    float turbulence;  // 0..1: how strongly the band is stirred
    float relief;      // height of its cloud deck, zones higher
};

// What a storm or spot is; each kind has its own colours and place.
enum class FeatureKind : uint8_t {
    GreatStorm,    // the great red storm in the south tropical zone
    WhiteOval,     // anticyclone: bright core, darker rim
    DarkOval,      // small cyclone of the high latitudes: dark core, light rim
    Barge,         // dark red-brown cyclone in the north equatorial belt
    FoldedRegion,  // cyclone in a belt: no colour of its own, it folds what is there
    HotSpot,       // dark blue-grey clearing on the north equatorial belt's southern edge
    Plume,         // bright convective plume; the jet draws out its wake
    PolarCyclone,  // one of the clusters round each pole
    StormWake,     // convective cloud in the belt west of the great storm, carried off by the flow
};

struct Feature {
    FeatureKind kind;
    Vec3f centre;
    float halfWidth, halfHeight;  // radians along east and north
    float peakSpeed;              // m/s at its rim when it is a vortex of the flow; 0: dye only
    float vivid;                  // 0..1: how far its colour stands out from what surrounds it
    float variant;                // 0..1: which of its kind's looks it takes, from its place
};

// The dye laid down at a point: colour, cloud-deck height and cloud weight. Sums and scales
// like a vector, so it can be gathered along a path and read from a cube grid.
struct Dye {
    Rgb colour;
    float relief;
    float cloud;  // 0..1
};
inline Dye operator+(Dye a, Dye b) {
    return {{a.colour.r + b.colour.r, a.colour.g + b.colour.g, a.colour.b + b.colour.b},
            a.relief + b.relief,
            a.cloud + b.cloud};
}
inline Dye operator*(Dye d, float s) {
    return {{d.colour.r * s, d.colour.g * s, d.colour.b * s}, d.relief * s, d.cloud * s};
}

// Simulated days in one unit of flow time. A trace spans 0.7 of a unit, about four days: long
// enough for the jets' shear to draw the dye into filaments, short enough that the belts do not
// roll up into marbled swirls.
constexpr double kDaysPerFlowUnit = 6.0;

class PlanetFlow {
  public:
    PlanetFlow();

    const std::vector<Band>& Bands() const { return bands_; }
    const std::vector<Feature>& Features() const { return features_; }

    // The storms that are vortices, as the simulation seeds them, in the order of Features() and
    // tagged with their FeatureKind.
    std::vector<VortexSeed> Seeds() const;
    // Takes the simulated weather: the winds, kept as `velocityFace` x `velocityFace` nodes a
    // cube face per snapshot, and the storms where it left them at the map's moment (those that
    // merged or died away are dropped).
    void SetWeather(const AtmosphereRecord& weather, uint32_t velocityFace = 256);

    // Eastward arc speed of the simulated zonal mean wind at a latitude, radians per unit time.
    float ZonalSpeed(float latitudeDeg) const;
    // The velocity at p at flow time t (1 is the map's moment), from the weather; SetWeather
    // first.
    Vec3f Velocity(Vec3f p, float t) const;
    // The dye laid down at p.
    Dye Source(Vec3f p) const;
    // The storms' and spots' own shapes drawn over the gathered dye at p: the flow carries their
    // colours off in wakes and rings, this keeps their outlines crisp. Hot spots are waves, not
    // matter, so they are drawn only here.
    Dye Overlay(Vec3f p, Dye gathered) const;

  private:
    // A thin stripe inside a band: a few tenths of a degree of lighter or darker dye.
    struct Stripe {
        float latitude, halfWidth;  // degrees
        float lightness;            // L* added at its centre
    };

    void PlaceStripes();
    void PlaceFeatures();
    // The groups of features, in the order they take their draws from PlaceFeatures' sequence.
    void PlaceSouthernStorms(SeededRandom& random);
    void PlaceBandStorms(SeededRandom& random);
    void PlaceHotSpotsAndPlumes(SeededRandom& random);
    void PlaceHighLatitudeStorms(SeededRandom& random);
    void PlaceBeltPlumesAndSpots();
    void AddStormWake();
    void IndexFeatureRows();
    void AddFeature(FeatureKind kind, float latitudeDeg, float longitudeDeg, float halfWidthDeg,
                    float halfHeightDeg, float spin, float vivid = 1.0f);
    const std::vector<uint16_t>& FeaturesNear(Vec3f p) const;
    const Band& BandAt(float latitudeDeg) const;
    Lab BandColour(float latitudeDeg) const;
    Lab FeatureColour(const Feature& feature, float de, float dn, Lab under, float* weight) const;
    // How much of a feature's colour is drawn over the gathered dye, 0..1.
    static float OverlayShare(FeatureKind kind);
    // How far a feature's own colour reaches, in its half-widths.
    static float Reach(FeatureKind kind);
    // The train of breaking waves along the south equatorial belt's northern edge, drawn over
    // `colour` at p; false where there is none.
    bool EdgeWaves(Vec3f p, Lab* colour) const;

    std::vector<Band> bands_;
    std::vector<Stripe> stripes_;
    std::vector<Feature> features_;
    std::vector<std::vector<uint16_t>> featureRows_;  // 180 one-degree rows
    NoiseField mottle_;
    float waveEdge_ = 0.0f;         // degrees: the south equatorial belt's northern edge
    std::vector<float> zonalWind_;  // m/s every half degree, from the weather
    std::unique_ptr<WeatherField> weather_;
};

}  // namespace assets
