// The gas giant's weather, as a flow: a table of latitude bands with their colours and jets, a
// population of storms placed where such storms live, a divergence-free velocity field on the
// sphere (zonal jets, the curl of noise, the storms' vortices and wave trains on the jets) that
// changes over a few keyframes, and the dye the flow carries: band colours, mottling at several
// scales and the storms' own colours, laid down everywhere and all the time.
//
// A texel's colour is the dye gathered along its path traced back through the flow, the most
// recent dye weighing most (planet_maps.h). Dye laid down in one band and carried by an eddy
// into the next is stretched by the jets into thin filaments, chevrons and wakes; where the flow
// is calm the mottling stays granular; inside a vortex the path circles, so the storm shows rings.
//
// Units: directions on the unit sphere; latitudes and longitudes in degrees (+90 at +y);
// velocities in radians per unit of flow time. Frames: east = normalise(y x p), north = p x
// east, so (east, north, p) is right-handed; a stream function psi gives the velocity p x
// grad(psi), and relative vorticity laplacian(psi) (positive = turning from east to north).
//
// Lifecycle: a PlanetFlow is built once (bands, storms, the velocity keyframes on a cube grid)
// and then only read, from any number of threads. Everything is a pure function of its
// arguments: the same flow always gives the same numbers.
#pragma once

#include <cstdint>
#include <vector>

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
};

struct Feature {
    FeatureKind kind;
    Vec3f centre;
    float halfWidth, halfHeight;  // radians along east and north
    float strength;               // stream-function amplitude, signed by the local shear; 0: none
    float vivid;                  // 0..1: how far its colour stands out from what surrounds it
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

class PlanetFlow {
  public:
    // `velocityFace` x `velocityFace` velocity nodes on each cube face, per keyframe.
    explicit PlanetFlow(uint32_t velocityFace = 256);

    const std::vector<Band>& Bands() const { return bands_; }
    const std::vector<Feature>& Features() const { return features_; }

    // Eastward speed of the zonal jets at a latitude, radians per unit time.
    float ZonalSpeed(float latitudeDeg) const;
    // The velocity at p at flow time t (0..1), from the keyframes.
    Vec3f Velocity(Vec3f p, float t) const;
    // The velocity straight from its definition (what the keyframes hold).
    Vec3f FieldVelocity(Vec3f p, float t) const;
    // The dye laid down at p.
    Dye Source(Vec3f p) const;
    // The storms' and spots' own shapes drawn over the gathered dye at p: the flow carries their
    // colours off in wakes and rings, this keeps their outlines crisp. Hot spots are waves, not
    // matter, so they are drawn only here.
    Dye Overlay(Vec3f p, Dye gathered) const;

  private:
    struct Jet {
        float latitude;  // degrees
        float speed;     // radians per unit time, east positive
        float width;     // degrees
    };
    // A thin stripe inside a band: a few tenths of a degree of lighter or darker dye.
    struct Stripe {
        float latitude, halfWidth;  // degrees
        float lightness;            // L* added at its centre
    };

    void PlaceJets();
    void PlaceStripes();
    void PlaceFeatures();
    // The groups of features, in the order they take their draws from PlaceFeatures' sequence.
    void PlaceSouthernStorms(SeededRandom& random);
    void PlaceBandStorms(SeededRandom& random);
    void PlaceHotSpotsAndPlumes(SeededRandom& random);
    void PlaceHighLatitudeStorms(SeededRandom& random);
    void IndexFeatureRows();
    void AddFeature(FeatureKind kind, float latitudeDeg, float longitudeDeg, float halfWidthDeg,
                    float halfHeightDeg, float spin, float vivid = 1.0f);
    const std::vector<uint16_t>& FeaturesNear(Vec3f p) const;
    const Band& BandAt(float latitudeDeg) const;
    Lab BandColour(float latitudeDeg) const;
    Lab FeatureColour(const Feature& feature, float de, float dn, Lab under, float* weight) const;
    // How much of a feature's colour is drawn over the gathered dye, 0..1.
    static float OverlayShare(FeatureKind kind);

    std::vector<Band> bands_;
    std::vector<Stripe> stripes_;
    std::vector<Jet> jets_;
    std::vector<Feature> features_;
    std::vector<std::vector<uint16_t>> featureRows_;  // 180 one-degree rows
    NoiseField stir_;
    NoiseField mottle_;
    // The velocity keyframes, side by side in each node, so one lookup serves them all.
    static constexpr int kKeyframes = 3;
    struct Keyframes {
        Vec3f v[kKeyframes];
        Keyframes operator+(const Keyframes& o) const {
            Keyframes sum;
            for (int k = 0; k < kKeyframes; ++k)
                sum.v[k] = v[k] + o.v[k];
            return sum;
        }
        Keyframes operator*(float s) const {
            Keyframes scaled;
            for (int k = 0; k < kKeyframes; ++k)
                scaled.v[k] = v[k] * s;
            return scaled;
        }
    };
    CubeGrid<Keyframes> keyframes_;
};

// Direction of latitude / longitude in degrees, on the map's own longitude origin (see
// planet_maps.h): longitude 0 is u = 0.
Vec3f DirectionOf(float latitudeDeg, float longitudeDeg);

}  // namespace assets
