#include "tools/assets/planet_flow.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kDegree = static_cast<float>(kPi / 180.0);

Lab Mix(Lab p, Lab q, float t) {
    return {p.l + (q.l - p.l) * t, p.a + (q.a - p.a) * t, p.b + (q.b - p.b) * t};
}

float LatitudeDeg(Vec3f p) {
    return std::asin(std::clamp(p.y, -1.0f, 1.0f)) / kDegree;
}

// Where p lies from a feature's centre, along the feature's own east and north, in its
// half-width and half-height; false when p is more than `reach` half-widths away.
struct Offset {
    Vec3f east, north;
    float de, dn;
};
// The temperate belts' brown streaks, drawn out along the belt.
bool IsStreak(const Feature& feature) {
    return feature.kind == FeatureKind::Barge && feature.vivid < 1.0f;
}

// A draw of the wave train's own, 0..1, for wave `index` and purpose `salt`: the same on every
// run and unrelated between neighbouring waves.
float WaveDraw(uint32_t index, uint32_t salt) {
    SeededRandom random(uint64_t{index} << 8 | salt);
    return static_cast<float>(random.Next() >> 40) / static_cast<float>(1u << 24);
}

// Whether a streak at lat, lon (degrees) would lie within 25 degrees of longitude of one placed
// in a neighbouring belt, less than 22 degrees of latitude away.
bool StreakNear(const std::vector<std::pair<float, float>>& placed, float lat, float lon) {
    for (const auto& [otherLat, otherLon] : placed)
        if (std::fabs(otherLat - lat) < 22.0f &&
            std::fabs(std::remainder(otherLon - lon, 360.0f)) < 25.0f)
            return true;
    return false;
}

bool OffsetFrom(const Feature& feature, Vec3f p, float reach, Offset* out) {
    const Vec3f d = p - feature.centre;
    if (Dot(d, d) > reach * reach * feature.halfWidth * feature.halfWidth)
        return false;
    out->east = EastAt(feature.centre);
    out->north = NorthAt(feature.centre);
    out->de = Dot(d, out->east) / feature.halfWidth;
    out->dn = Dot(d, out->north) / feature.halfHeight;
    if (IsStreak(feature)) {
        // A streak follows its circle of latitude: measured in the plane that touches the sphere
        // at its centre, one tens of degrees long would bend toward the equator at its ends.
        const float lat = LatitudeDeg(feature.centre) * kDegree;
        const double east = std::remainder(LongitudeOf(p) - LongitudeOf(feature.centre), 360.0);
        out->de = static_cast<float>(east) * kDegree * std::cos(lat) / feature.halfWidth;
        out->dn = (LatitudeDeg(p) * kDegree - lat) / feature.halfHeight;
    }
    return true;
}

// The layout of a Jupiter-like planet, south to north, with the colours measured on real belts
// and zones: zones a creamy white, belts from tan to the red-brown of the north equatorial belt,
// the high latitudes grey-brown and close in tone, the polar hoods blue-grey. The edges are
// jittered by a seed.
struct BandLayout {
    float north;  // degrees; each band runs from the previous edge to this one
    bool belt;
    Lab colour;
    float turbulence;
};
constexpr BandLayout kLayout[] = {
    {-64.5f, false, {60.0f, -3.6f, 0.5f}, 0.5f},  // south polar hood
    {-58.0f, true, {50.0f, 1.0f, 10.0f}, 0.6f},   // south temperate belts of the far south
    {-54.5f, false, {54.5f, 0.2f, 6.0f}, 0.6f},
    {-48.5f, true, {53.0f, 1.4f, 10.0f}, 0.7f},
    {-43.5f, false, {61.0f, -0.3f, 4.0f}, 0.7f},
    {-39.0f, true, {59.0f, 0.8f, 7.0f}, 0.8f},     // south-south temperate belt
    {-31.5f, false, {76.0f, -0.8f, 1.0f}, 0.7f},   // south temperate zone, white ovals
    {-26.5f, true, {72.0f, 1.2f, 7.5f}, 0.8f},     // south temperate belt
    {-19.5f, false, {82.0f, -1.4f, -0.5f}, 0.6f},  // south tropical zone, the great storm
    {-7.0f, true, {61.0f, 6.5f, 17.5f}, 0.9f},     // south equatorial belt
    {6.5f, false, {84.0f, -1.2f, 0.0f}, 0.6f},     // equatorial zone
    {18.0f, true, {53.0f, 9.0f, 22.0f}, 1.0f},     // north equatorial belt
    {21.0f, false, {80.0f, -1.2f, -0.5f}, 0.6f},   // north tropical zone
    {25.0f, true, {61.0f, 2.5f, 9.0f}, 0.8f},      // north temperate belt
    {30.5f, false, {80.0f, -1.8f, -2.0f}, 0.6f},   // north temperate zone
    {37.5f, true, {62.5f, 1.6f, 8.5f}, 0.8f},      // north-north temperate belt
    {41.0f, false, {61.0f, 1.0f, 7.0f}, 0.7f},
    {48.0f, true, {58.5f, 1.6f, 10.0f}, 0.8f},
    {52.0f, false, {56.5f, 0.8f, 6.5f}, 0.7f},
    {60.5f, true, {51.5f, 0.8f, 9.0f}, 0.7f},
    {66.5f, false, {51.0f, -1.2f, 3.5f}, 0.6f},
    {90.0f, false, {55.0f, -3.8f, 0.0f}, 0.5f},  // north polar hood
};

std::vector<Band> MakeBands() {
    SeededRandom random(0x6A7570u);
    std::vector<Band> bands;
    float south = -90.0f;
    for (const BandLayout& layout : kLayout) {
        float north = layout.north;
        if (north < 89.0f)
            north += static_cast<float>(random.Range(-0.5, 0.5));
        Band band;
        band.south = south;
        band.north = north;
        band.belt = layout.belt;
        band.colour = layout.colour;
        band.turbulence = layout.turbulence;
        band.relief = layout.belt ? 0.35f : 0.75f;
        bands.push_back(band);
        south = north;
    }
    return bands;
}

// The draws that place features: a number in [lo, hi); a size spread evenly on a log scale, so
// many small storms and few large ones; a latitude near the middle of a band, `margin` degrees
// clear of its edges.
float Range(SeededRandom& random, double lo, double hi) {
    return static_cast<float>(random.Range(lo, hi));
}
float LogRange(SeededRandom& random, double lo, double hi) {
    return static_cast<float>(lo * std::pow(hi / lo, random.Unit()));
}
float BandCentre(SeededRandom& random, const Band& band, float margin) {
    const float mid = 0.5f * (band.south + band.north);
    const float half = std::max(0.0f, 0.5f * (band.north - band.south) - margin);
    return mid + Range(random, -0.35 * half, 0.35 * half);
}

// Ovals gather in groups along their latitude, as on the real planet, with strays between: a
// uniform draw `u` in [0, 1) becomes a longitude in one of two groups, half of them round a
// first centre and three in ten round a second one 140-220 degrees away, or anywhere. `key`
// picks the centres, one key for each latitude's population.
float GroupedLongitude(double u, uint64_t key) {
    SeededRandom place(key);
    const double first = 360.0 * place.Unit();
    const double second = first + 140.0 + 80.0 * place.Unit();
    double lon;
    if (u < 0.5) {
        const double s = 2.0 * (u / 0.5) - 1.0;
        lon = first + 35.0 * s * std::fabs(s);
    } else if (u < 0.8) {
        const double s = 2.0 * ((u - 0.5) / 0.3) - 1.0;
        lon = second + 25.0 * s * std::fabs(s);
    } else {
        lon = 360.0 * (u - 0.8) / 0.2;
    }
    return static_cast<float>(std::fmod(lon, 360.0));
}

float GammaEncode(float linear) {
    const float c = std::clamp(linear, 0.0f, 1.0f);
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

}  // namespace

Rgb ToRgb(Lab lab) {
    const float fy = (lab.l + 16.0f) / 116.0f;
    const float fx = fy + lab.a / 500.0f, fz = fy - lab.b / 200.0f;
    auto inverse = [](float t) {
        constexpr float d = 6.0f / 29.0f;
        return t > d ? t * t * t : 3.0f * d * d * (t - 4.0f / 29.0f);
    };
    const float x = 0.95047f * inverse(fx), y = inverse(fy), z = 1.08883f * inverse(fz);
    return {GammaEncode(3.2404542f * x - 1.5371385f * y - 0.4985314f * z),
            GammaEncode(-0.9692660f * x + 1.8760108f * y + 0.0415560f * z),
            GammaEncode(0.0556434f * x - 0.2040259f * y + 1.0572252f * z)};
}

Lab ToLab(Rgb rgb) {
    auto linear = [](float c) {
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    const float r = linear(rgb.r), g = linear(rgb.g), b = linear(rgb.b);
    auto f = [](float t) {
        constexpr float d = 6.0f / 29.0f;
        return t > d * d * d ? std::cbrt(t) : t / (3.0f * d * d) + 4.0f / 29.0f;
    };
    const float fx = f((0.4124564f * r + 0.3575761f * g + 0.1804375f * b) / 0.95047f);
    const float fy = f(0.2126729f * r + 0.7151522f * g + 0.0721750f * b);
    const float fz = f((0.0193339f * r + 0.1191920f * g + 0.9503041f * b) / 1.08883f);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

namespace {

// Whether a storm of this kind turns with the planet (a cyclone) or against it.
bool IsCyclone(FeatureKind kind) {
    return kind == FeatureKind::Barge || kind == FeatureKind::FoldedRegion ||
           kind == FeatureKind::DarkOval || kind == FeatureKind::PolarCyclone;
}

}  // namespace

PlanetFlow::PlanetFlow() : bands_(MakeBands()), mottle_(0x307713u) {
    waveEdge_ = BandAt(-13.0f).north;
    PlaceStripes();
    PlaceFeatures();
}

std::vector<VortexSeed> PlanetFlow::Seeds() const {
    std::vector<VortexSeed> seeds;
    for (size_t k = 0; k < features_.size(); ++k) {
        const Feature& f = features_[k];
        if (f.peakSpeed <= 0.0f)
            continue;
        VortexSeed seed;
        seed.latitude = LatitudeDeg(f.centre);
        seed.longitude = static_cast<float>(LongitudeOf(f.centre));
        seed.halfWidth = f.halfWidth / kDegree;
        seed.halfHeight = f.halfHeight / kDegree;
        seed.peakSpeed = f.peakSpeed;
        seed.anticyclone = !IsCyclone(f.kind);
        // The belts' cyclones are stirred in once and left to fold the dye as the flow will; the
        // storms that last for years on the real planet are held.
        seed.held = f.kind != FeatureKind::FoldedRegion;
        seed.kind = static_cast<uint8_t>(f.kind);
        seeds.push_back(seed);
    }
    return seeds;
}

void PlanetFlow::SetWeather(const AtmosphereRecord& weather, uint32_t velocityFace) {
    // The seeds were the vortices in the order of the features; each moves to where the
    // simulation left it, and the ones it lost (merged, died away) go.
    std::vector<Feature> kept;
    size_t next = 0;
    for (const Feature& f : features_) {
        if (f.peakSpeed <= 0.0f) {
            kept.push_back(f);
            continue;
        }
        if (next >= weather.vortices.size()) {
            kept.push_back(f);  // a record of fewer storms: the rest stay where they were placed
            continue;
        }
        const TrackedVortex& tracked = weather.vortices[next++];
        if (tracked.lostAt < tracked.latitude.size())
            continue;
        Feature moved = f;
        moved.centre = DirectionAt(tracked.latitude.back(), tracked.longitude.back());
        kept.push_back(moved);
    }
    features_ = std::move(kept);
    AddStormWake();
    IndexFeatureRows();
    zonalWind_ = weather.zonalWind;
    weather_ = std::make_unique<WeatherField>(weather, velocityFace);
}

void PlanetFlow::AddStormWake() {
    // West of the great storm the belt north of it boils: bright convective plumes rise there
    // and the jets shred them into a turbulent white wake, thinning out westward. Placed where
    // the storm ended up, from draws of their own, so the rest of the layout stays as it was.
    const auto storm = std::find_if(features_.begin(), features_.end(), [](const Feature& f) {
        return f.kind == FeatureKind::GreatStorm;
    });
    if (storm == features_.end())
        return;
    const float lat = LatitudeDeg(storm->centre);
    const float lon = static_cast<float>(LongitudeOf(storm->centre));
    const float halfWidth = storm->halfWidth / kDegree, halfHeight = storm->halfHeight / kDegree;
    const Band& belt = BandAt(lat + halfHeight + 2.5f);
    SeededRandom random(0x3A4E5Du);
    for (int k = 0; k < 60; ++k) {
        const float reach = 45.0f * static_cast<float>(std::pow(random.Unit(), 1.6));
        const float west = lon - halfWidth * 0.6f - reach;
        const float south = lat + halfHeight * 0.5f;
        const float north = std::max(south + 1.0f, belt.north - 1.5f);
        const float at = Range(random, south, north);
        const float half = LogRange(random, 0.5, 1.4);
        AddFeature(FeatureKind::StormWake, at, west, half * Range(random, 1.0, 1.8), half, 0.0f);
    }
}

void PlanetFlow::PlaceStripes() {
    // Thin stripes inside the bands: darker in zones, lighter in belts, more of them (and
    // narrower) towards the poles.
    SeededRandom random(0x57A1u);
    for (const Band& band : bands_) {
        const float width = band.north - band.south;
        if (width > 40.0f)
            continue;
        const int count = width > 8.0f ? 3 : width > 4.5f ? 2 : 1;
        for (int k = 0; k < count; ++k) {
            Stripe stripe;
            stripe.latitude = band.south + width * static_cast<float>(random.Range(0.2, 0.8));
            stripe.halfWidth = static_cast<float>(random.Range(0.15, 0.45));
            const float size = static_cast<float>(random.Range(2.5f, 5.0f));
            stripe.lightness = band.belt ? size : -size;
            stripes_.push_back(stripe);
        }
    }
}

void PlanetFlow::AddFeature(FeatureKind kind, float latitudeDeg, float longitudeDeg,
                            float halfWidthDeg, float halfHeightDeg, float spin, float vivid) {
    Feature f;
    f.kind = kind;
    f.vivid = vivid;
    f.centre = DirectionAt(latitudeDeg, longitudeDeg);
    // Drawn from the place, not from the layout's sequence, so the layout stays as it was.
    SeededRandom look(static_cast<uint64_t>(std::lround(latitudeDeg * 1000.0f)) * 0x10001ull +
                      static_cast<uint64_t>(std::lround(longitudeDeg * 1000.0f)));
    f.variant = static_cast<float>(look.Unit());
    f.halfWidth = halfWidthDeg * kDegree;
    f.halfHeight = halfHeightDeg * kDegree;
    // The winds at a storm's rim, m/s: the great storm's collar is among the fastest winds on
    // the planet; small storms turn more gently, and the spin scales them.
    // Storms smaller than the simulation resolves are dye only.
    const float radius = 0.5f * (halfWidthDeg + halfHeightDeg);
    f.peakSpeed = radius < 0.8f ? 0.0f : spin * std::min(120.0f, 18.0f + 14.0f * radius);
    features_.push_back(f);
}

void PlanetFlow::PlaceFeatures() {
    // One sequence of draws places them all, so the order of the groups is part of the layout.
    SeededRandom random(0x5708u);
    PlaceSouthernStorms(random);
    PlaceBandStorms(random);
    PlaceHotSpotsAndPlumes(random);
    PlaceHighLatitudeStorms(random);
    PlaceBeltPlumesAndSpots();
    IndexFeatureRows();
}

void PlanetFlow::PlaceBeltPlumesAndSpots() {
    // Draws of their own, after the storms the simulation is seeded with, which stay as they were.
    SeededRandom random(0xB17E5u);
    // Bright convective plumes breaking out in the two equatorial belts, a few of them large,
    // drawn out along the belt; the jets shred each into a wake.
    for (float belt : {12.0f, -13.0f}) {
        const Band& band = BandAt(belt);
        const int count = belt > 0.0f ? 8 : 5;
        for (int k = 0; k < count; ++k) {
            const float half = LogRange(random, 0.9, 2.2);
            const float lat = BandCentre(random, band, half + 1.0f);
            const float lon = Range(random, 0, 360);
            AddFeature(FeatureKind::Plume, lat, lon, half * Range(random, 1.8, 3.0), half, 0.0f);
        }
    }
    // Dark brown streaks drawn out along the temperate belts' edges, a few in each hemisphere;
    // the first two, one in each, long and broad, twenty to forty degrees long.
    // Streaks in neighbouring belts are kept apart in longitude: two one above the other read
    // as a copy.
    std::vector<std::pair<float, float>> streaks;
    for (int k = 0; k < 10; ++k) {
        const float lat = Range(random, 24.0, 46.0) * (k % 2 ? 1.0f : -1.0f);
        float lon = Range(random, 0, 360);
        for (int tries = 0; tries < 8 && StreakNear(streaks, lat, lon); ++tries)
            lon = std::fmod(lon + 47.0f, 360.0f);
        streaks.emplace_back(lat, lon);
        const bool drawnOut = k < 2;
        const float half = Range(random, 0.5, 0.9) * (drawnOut ? 2.0f : 1.0f);
        const float length = Range(random, 3.0, 5.0) * (drawnOut ? 4.0f : 1.0f);
        AddFeature(FeatureKind::Barge, lat, lon, half * length, half, 0.0f,
                   drawnOut ? 0.45f : 0.4f);
    }
    // A string of small dark spots on the south temperate belt's northern edge, unevenly spaced:
    // mostly close together, with a few long gaps.
    float lon = Range(random, 0, 360);
    const float lat = BandAt(-29.0f).north - 0.6f;
    for (int k = 0; k < 20; ++k) {
        const float gap = Range(random, 0.0, 1.0);
        lon += 2.0f + 16.0f * gap * gap;
        const float half = Range(random, 0.35, 0.6);
        AddFeature(FeatureKind::DarkOval, lat + Range(random, -0.6, 0.6), lon, half * 1.2f, half,
                   0.0f, Range(random, 0.5, 1.0));
    }
}

void PlanetFlow::PlaceSouthernStorms(SeededRandom& random) {
    AddFeature(FeatureKind::GreatStorm, -22.8f, 110.0f, 8.5f, 5.0f, 1.0f);
    // White ovals of the south temperate zone, three large ones and their smaller kin.
    const Band& southTemperateZone = BandAt(-34.0f);
    for (int k = 0; k < 3; ++k)
        AddFeature(FeatureKind::WhiteOval, BandCentre(random, southTemperateZone, 2.0f),
                   200.0f + 70.0f * k + Range(random, -12, 12), Range(random, 2.2, 3.2),
                   Range(random, 1.7, 2.2), 1.0f);
    // The string of pearls: a chain of small ovals in the south-south temperate region, turning
    // gently: as strong as ovals of their size elsewhere, nine in a row set the whole band edge
    // waving in step with them.
    const float pearlLat = 0.5f * (BandAt(-41.0f).south + BandAt(-41.0f).north);
    for (int k = 0; k < 9; ++k)
        AddFeature(FeatureKind::WhiteOval, pearlLat + Range(random, -0.4, 0.4),
                   300.0f + 13.0f * k + Range(random, -2, 2), Range(random, 1.0, 1.3),
                   Range(random, 0.8, 1.0), 0.5f);
}

void PlanetFlow::PlaceBandStorms(SeededRandom& random) {
    // Anticyclones in every zone, of many sizes; more and smaller towards the poles.
    for (const Band& band : bands_) {
        if (band.belt || band.north - band.south > 20.0f)
            continue;
        const float width = band.north - band.south;
        const float lat = 0.5f * (band.south + band.north);
        const int count = static_cast<int>(3 + 5 * SmoothStep(20.0f, 55.0f, std::fabs(lat)));
        for (int k = 0; k < count; ++k) {
            const float half = std::min(0.3f * width, LogRange(random, 0.25, 1.4f));
            // A storm smaller than a degree is never brilliant: at a pixel or two across, a bright
            // one reads as a pin stuck in the clouds. Nor are the small ovals of the high
            // latitudes, under their haze. (The draws keep the order they had as arguments.)
            const float small = 1.0f - SmoothStep(0.3f, 1.1f, half);
            const float vivid = Range(random, 0.2, 1.0) * (1.0f - 0.7f * small) *
                                (1.0f - 0.7f * SmoothStep(38.0f, 55.0f, std::fabs(lat)));
            const float lon = GroupedLongitude(
                random.Unit(), 0x6A0u + static_cast<uint64_t>(std::lround(band.south + 90.0f)));
            const float lat = BandCentre(random, band, half);
            AddFeature(FeatureKind::WhiteOval, lat, lon, half * 1.3f, half, 1.0f, vivid);
        }
    }
    // Dark red-brown barges in the north equatorial belt.
    const Band& neb = BandAt(12.0f);
    for (int k = 0; k < 6; ++k)
        AddFeature(FeatureKind::Barge, neb.north - Range(random, 2.2, 3.2),
                   20.0f + 60.0f * k + Range(random, -15, 15), Range(random, 1.8, 3.0),
                   Range(random, 0.7, 1.0), 1.0f);
    // Cyclones in every belt, folding the dye that is there.
    for (const Band& band : bands_) {
        if (!band.belt)
            continue;
        const float width = band.north - band.south;
        const int count = static_cast<int>(4 + width);
        for (int k = 0; k < count; ++k) {
            const float half = std::min(0.3f * width, LogRange(random, 0.5, 1.6f));
            AddFeature(FeatureKind::FoldedRegion, BandCentre(random, band, half),
                       Range(random, 0, 360), half * 1.5f, half, 0.5f);
        }
    }
}

void PlanetFlow::PlaceHotSpotsAndPlumes(SeededRandom& random) {
    // Hot spots on the north equatorial belt's southern edge, with plumes beside them in the
    // equatorial zone: about one in each 33 degrees, but some close together and gaps between.
    const float nebSouth = BandAt(12.0f).south;
    for (int k = 0; k < 11; ++k) {
        const float lon = 360.0f / 11.0f * k + Range(random, -19.2, 19.2);
        // (The draws keep the order they had as arguments.)
        const float halfHeight = Range(random, 0.6, 0.96);
        const float halfWidth = Range(random, 2.56, 4.16);
        AddFeature(FeatureKind::HotSpot, nebSouth + Range(random, -0.2, 0.5), lon, 1.3f * halfWidth,
                   halfHeight, 0.0f);
        AddFeature(FeatureKind::Plume, nebSouth - Range(random, 0.8, 1.8),
                   lon + Range(random, 8, 20), Range(random, 0.7, 1.4), Range(random, 0.45, 0.8),
                   0.0f);
    }
    // More plumes in the equatorial zone and on the south equatorial belt's northern edge.
    for (int k = 0; k < 14; ++k)
        AddFeature(FeatureKind::Plume, Range(random, -7.5, 4.0), Range(random, 0, 360),
                   Range(random, 0.6, 1.2), Range(random, 0.4, 0.7), 0.0f);
}

void PlanetFlow::PlaceHighLatitudeStorms(SeededRandom& random) {
    // The high latitudes: small storms of both kinds everywhere.
    for (int k = 0; k < 90; ++k) {
        const float lat = Range(random, 38.0, 74.0) * (k % 2 ? 1.0f : -1.0f);
        const float half = LogRange(random, 0.35, 1.2f);
        const bool cyclone = random.Unit() < 0.6;
        const float vivid = Range(random, 0.0, 0.5);
        // Grouped by six-degree belts of latitude. (The draws keep the order they had as
        // arguments.)
        const float lon = GroupedLongitude(
            random.Unit(), 0x41Au + static_cast<uint64_t>(std::floor((lat + 90.0f) / 6.0f)));
        AddFeature(cyclone ? FeatureKind::DarkOval : FeatureKind::WhiteOval, lat, lon, half * 1.25f,
                   half, 1.0f, vivid);
    }
    // Clusters of cyclones round each pole: one at the pole, a ring around it.
    for (float pole : {-1.0f, 1.0f}) {
        AddFeature(FeatureKind::PolarCyclone, pole * 89.0f, Range(random, 0, 360), 2.0f, 2.0f,
                   1.0f);
        const int ring = pole > 0 ? 8 : 5;
        const float start = Range(random, 0, 360);
        for (int k = 0; k < ring; ++k) {
            const float half = Range(random, 1.7, 2.3);
            AddFeature(FeatureKind::PolarCyclone, pole * Range(random, 83.0, 84.5),
                       start + 360.0f * k / ring + Range(random, -5, 5), half, half, 1.0f);
        }
    }
}

void PlanetFlow::IndexFeatureRows() {
    // Which features reach each one-degree row of latitude (as far as their colour reaches, at
    // least four half-widths either way; a feature near a pole reaches every longitude).
    featureRows_.assign(180, {});
    for (size_t k = 0; k < features_.size(); ++k) {
        const Feature& f = features_[k];
        const float lat = LatitudeDeg(f.centre);
        const float reach =
            std::max(4.0f, Reach(f.kind)) * std::max(f.halfWidth, f.halfHeight) / kDegree + 1.0f;
        const int first = std::max(0, static_cast<int>(std::floor(lat - reach + 90.0f)));
        const int last = std::min(179, static_cast<int>(std::floor(lat + reach + 90.0f)));
        for (int row = first; row <= last; ++row)
            featureRows_[row].push_back(static_cast<uint16_t>(k));
    }
}

const std::vector<uint16_t>& PlanetFlow::FeaturesNear(Vec3f p) const {
    const int row = std::clamp(static_cast<int>(LatitudeDeg(p) + 90.0f), 0, 179);
    return featureRows_[row];
}

const Band& PlanetFlow::BandAt(float latitudeDeg) const {
    size_t k = 0;
    while (k + 1 < bands_.size() && latitudeDeg >= bands_[k].north)
        ++k;
    return bands_[k];
}

float PlanetFlow::ZonalSpeed(float latitudeDeg) const {
    if (zonalWind_.size() != 361)
        return 0.0f;
    const float at = std::clamp((latitudeDeg + 90.0f) * 2.0f, 0.0f, 360.0f);
    const size_t k = std::min<size_t>(359, static_cast<size_t>(at));
    const float t = at - static_cast<float>(k);
    const float wind = zonalWind_[k] * (1.0f - t) + zonalWind_[k + 1] * t;
    return static_cast<float>(wind * kMetresPerSecond * kDaysPerFlowUnit);
}

Vec3f PlanetFlow::Velocity(Vec3f p, float t) const {
    const double day = (static_cast<double>(t) - 1.0) * kDaysPerFlowUnit;
    return weather_->Velocity(p, day) * static_cast<float>(kDaysPerFlowUnit);
}

Lab PlanetFlow::BandColour(float lat) const {
    // The band's colour, blended into its neighbour over the last third of a degree: edges are
    // sharp, and the flow gives them their structure.
    size_t k = 0;
    while (k + 1 < bands_.size() && lat >= bands_[k].north)
        ++k;
    const Band& band = bands_[k];
    Lab colour = band.colour;
    constexpr float kEdge = 0.35f;
    if (k + 1 < bands_.size() && band.north - lat < kEdge)
        colour =
            Mix(colour, bands_[k + 1].colour, 0.5f * SmoothStep(kEdge, 0.0f, band.north - lat));
    else if (k > 0 && lat - band.south < kEdge)
        colour =
            Mix(colour, bands_[k - 1].colour, 0.5f * SmoothStep(kEdge, 0.0f, lat - band.south));
    for (const Stripe& stripe : stripes_) {
        const float d = (lat - stripe.latitude) / stripe.halfWidth;
        if (std::fabs(d) < 3.0f)
            colour.l += stripe.lightness * std::exp(-d * d);
    }
    return colour;
}

Lab PlanetFlow::FeatureColour(const Feature& f, float de, float dn, Lab under,
                              float* weight) const {
    // Outlines a little out of round, each storm its own way: a true ellipse reads as drawn.
    const float rough =
        f.kind == FeatureKind::HotSpot
            ? 0.25f * mottle_.Gradient(Vec3f{de * 1.1f, dn * 0.8f, 50.0f * f.variant + 5.0f})
            : 0.15f * mottle_.Gradient(Vec3f{de * 1.3f, dn * 1.3f, 50.0f * f.variant + 5.0f});
    const float r = std::sqrt(de * de + dn * dn) * (1.0f + rough);
    auto ring = [&](float at, float width) {
        const float d = (r - at) / width;
        return std::exp(-d * d);
    };
    const float core = 1.0f - SmoothStep(0.55f, 0.9f, r);
    switch (f.kind) {
        case FeatureKind::GreatStorm: {
            const float collar = ring(0.95f, 0.14f);
            // Round the collar the storm sits in a pale hollow of the belt: what its winds wind
            // round it there is paled and muted, so it shows no rings of belt colour.
            const float hollow = (1.0f - SmoothStep(1.1f, 2.3f, r)) * SmoothStep(0.8f, 1.0f, r);
            *weight = std::max(std::max(core, collar), hollow);
            if (hollow > collar && hollow > core)
                return Lab{std::min(under.l + 6.0f, 84.0f), 0.4f * under.a, 0.35f * under.b};
            if (collar > core)
                return Lab{80.0f, 0.5f, 6.0f};
            // A pale salmon heart inside a deeper orange-red ring, blotched inside: its own turning
            // winds wrap the blotches into arcs.
            Lab red =
                Mix(Lab{76.0f, 8.0f, 18.0f}, Lab{58.0f, 20.0f, 28.0f}, SmoothStep(0.2f, 0.75f, r));
            red.l += 5.0f * mottle_.Fbm(Vec3f{de * 2.5f, dn * 2.5f, 7.3f}, 2);
            red.b += 4.0f * mottle_.Gradient(Vec3f{de * 1.8f, dn * 1.8f, 19.1f});
            return red;
        }
        case FeatureKind::WhiteOval: {
            // Bright in the middle, fading outwards; some in a thin darker rim. Most are white
            // with a bluish or creamy cast, a few pale brown.
            const float v = f.variant;
            const bool rimmed = v < 0.5f;
            const float rim = rimmed ? 0.3f * (0.4f + 0.6f * f.vivid) * ring(0.98f, 0.14f) : 0.0f;
            const float body = 0.85f * core;  // even inside: a peak at the centre reads as a pin
            *weight = std::max(body, rim);
            const bool brown = v < 0.12f;
            const float tintB = brown ? 9.0f : (std::fmod(v * 7.0f, 1.0f) - 0.6f) * 12.0f;
            const float tintA = brown ? 5.0f : 0.0f;
            // No brighter than the clouds round it can make it: a white dot on a grey-brown
            // latitude is a pin too.
            const float peak = std::min(90.0f, under.l + 22.0f) - (brown ? 8.0f : 0.0f);
            const Lab white = Mix(Lab{under.l + 9.0f, under.a - 1.0f, under.b - 3.0f},
                                  Lab{peak, -2.0f + tintA, -4.5f + tintB}, f.vivid);
            return body >= rim ? white : Lab{under.l - 12.0f, under.a + 2.0f, under.b + 5.0f};
        }
        case FeatureKind::DarkOval: {
            const float rim = 0.3f * ring(0.95f, 0.16f);
            *weight = std::max(0.85f * core, rim);
            return core * 0.85f >= rim ? Lab{under.l - 16.0f, under.a + 2.5f, under.b + 5.0f}
                                       : Lab{under.l + 9.0f, under.a - 0.5f, under.b - 2.0f};
        }
        case FeatureKind::Barge:
            // The north equatorial belt's are a deep red-brown; the streaks a darker brown
            // of what is round them, their line meandering, swelling and thinning, broken here
            // and there, their ends tapering: a streak of even width and colour reads as painted.
            if (IsStreak(f)) {
                const float along = de * f.halfWidth / f.halfHeight;  // in half-heights
                const float line =
                    dn - 0.5f * mottle_.Gradient(Vec3f{along * 1.6f, 1.7f, 30.0f * f.variant});
                const float swell =
                    1.0f + 0.6f * mottle_.Gradient(Vec3f{along * 0.9f, 5.3f, 20.0f * f.variant});
                const float across = line / std::max(0.3f, swell);
                const float unbroken = SmoothStep(
                    -0.6f, -0.15f, mottle_.Gradient(Vec3f{along * 0.6f, 8.1f, 10.0f * f.variant}));
                const float taper = 1.0f - SmoothStep(0.55f, 0.95f, std::fabs(de));
                *weight = de * de + line * line < 4.0f
                              ? unbroken * taper * std::exp(-1.5f * across * across)
                              : 0.0f;
                return Mix(Lab{under.l - 14.0f, under.a + 1.5f, under.b + 3.0f},
                           Lab{40.0f, 8.0f, 13.0f}, f.vivid);
            }
            // Some barges are deep red-brown, others barely darker than the belt.
            *weight = core;
            return Mix(Lab{under.l - 14.0f, under.a + 3.0f, under.b + 6.0f},
                       Lab{37.0f, 15.0f, 20.0f}, f.vivid * (1.0f - 0.7f * f.variant));
        case FeatureKind::HotSpot: {
            // A dark blue-grey clearing and a festoon: a broad dark plume curving from its
            // western end down into the equatorial zone.
            const float v = f.variant;
            // Each festoon its own: length, sweep and darkness from its place (some barely
            // there), its line wavering and swelling along its length.
            const float length = 3.5f * (0.6f + 0.8f * v);
            const float depth = 4.5f * (0.7f + 0.6f * std::fmod(v * 5.0f, 1.0f));
            const float strength = 0.3f + 0.7f * std::fmod(v * 3.0f, 1.0f);
            const float x = -de / length;  // 0 at the spot's centre, 1 at the festoon's end
            const float wobble = 1.5f * mottle_.Gradient(Vec3f{de * 0.9f, dn * 0.6f, 40.0f * v});
            const float festoonCurve = -1.2f - depth * x * x + wobble;
            const float thick =
                1.5f * (1.0f + 0.4f * mottle_.Gradient(Vec3f{de * 1.7f, 3.0f, 70.0f * v}));
            const float away = (dn - festoonCurve) / thick;
            const float taper = 1.0f - x * x;
            const float festoon = x > 0.0f && x < 1.0f ? strength * std::exp(-away * away) * taper *
                                                             SmoothStep(0.0f, 0.15f, x)
                                                       : 0.0f;
            const float body = 1.0f - SmoothStep(0.4f, 1.0f, r);
            *weight = std::max(0.85f * body, festoon);
            return {52.0f, -4.0f, -11.0f};
        }
        case FeatureKind::Plume:
            *weight = core;
            return {94.0f, -1.5f, -3.0f};
        case FeatureKind::StormWake:
            *weight = core * (1.0f - SmoothStep(0.0f, 1.0f, r));
            return {90.0f, -1.0f, 1.0f};
        case FeatureKind::PolarCyclone: {
            const float rim = 0.5f * ring(0.8f, 0.15f);
            *weight = std::max(0.5f * core, rim);
            return core * 0.5f >= rim ? Lab{under.l - 5.0f, under.a, under.b - 1.5f}
                                      : Lab{under.l + 5.0f, under.a - 0.5f, under.b - 1.0f};
        }
        case FeatureKind::FoldedRegion:
            break;
    }
    *weight = 0.0f;
    return under;
}

float PlanetFlow::Reach(FeatureKind kind) {
    // A hot spot's festoon runs far west and south of it, the great storm's hollow reaches past
    // its collar; everything else stays close.
    switch (kind) {
        case FeatureKind::HotSpot:
            return 11.0f;
        case FeatureKind::GreatStorm:
            return 2.4f;
        default:
            return 1.6f;
    }
}

float PlanetFlow::OverlayShare(FeatureKind kind) {
    switch (kind) {
        case FeatureKind::HotSpot:
            return 1.0f;
        case FeatureKind::Plume:
            // Not much: the flow draws out the plume's own dye into its wake and shreds it.
            return 0.35f;
        case FeatureKind::StormWake:
            // Mostly the flow's: it shreds the cloud into the wake.
            return 0.3f;
        case FeatureKind::GreatStorm:
            return 0.7f;
        case FeatureKind::PolarCyclone:
            return 0.3f;
        case FeatureKind::FoldedRegion:
            return 0.0f;
        default:
            // The ovals among them: the flow carries a little of their own dye (see Source);
            // drawn over at full strength they would sit on the clouds like stamps.
            return 0.6f;
    }
}

Dye PlanetFlow::Overlay(Vec3f p, Dye gathered) const {
    Lab colour = ToLab(gathered.colour);
    bool changed = false;
    for (uint16_t index : FeaturesNear(p)) {
        const Feature& f = features_[index];
        Offset o;
        const float share = OverlayShare(f.kind);
        const float reach = Reach(f.kind);
        if (share <= 0.0f || !OffsetFrom(f, p, reach, &o))
            continue;
        float weight = 0.0f;
        const Lab own = FeatureColour(f, o.de, o.dn, colour, &weight);
        if (weight <= 0.0f)
            continue;
        colour = Mix(colour, own, share * weight);
        changed = true;
    }
    changed = EdgeWaves(p, &colour) || changed;
    if (changed)
        gathered.colour = ToRgb(colour);
    return gathered;
}

bool PlanetFlow::EdgeWaves(Vec3f p, Lab* colour) const {
    // Along the south equatorial belt's northern edge the shear between the equatorial jet and
    // the belt rolls the zone's edge into a train of breaking waves: pale blue-white crests,
    // each leaning east over a blue-grey hollow, about five degrees apart, on a pale strip.
    constexpr float kHeight = 3.4f;  // degrees from the belt's edge to the train's top
    // Waves round the planet: a whole and even number, so the train closes on itself where the
    // map's longitudes wrap, whether at 0 or at 180 degrees.
    constexpr float kWaves = 64.0f;
    const float lat = LatitudeDeg(p);
    if (lat < waveEdge_ - 0.5f * kHeight || lat > waveEdge_ + 1.6f * kHeight)
        return false;
    // Ragged at the finest scales, as clouds are.
    const float ragged = 0.12f * mottle_.Fbm(p * 90.0f + Vec3f{1.7f, 3.3f, 0.9f}, 3);
    const float y = (lat - waveEdge_) / kHeight + ragged;  // 0 at the belt's edge, 1 at the top
    if (y < -0.3f || y > 1.4f)
        return false;
    const float lon = static_cast<float>(LongitudeOf(p));
    const float rad = lon * kDegree;
    // Unevenly spaced: the phase runs at 1 / spacing, stretched and squeezed by a slow noise
    // round the circle of latitude; here and there the edge lies calm.
    const Vec3f round{std::cos(rad) * 9.0f, 3.3f, std::sin(rad) * 9.0f};
    const float phase =
        lon * (kWaves / 360.0f) + 0.9f * mottle_.Gradient(round * 0.8f) + 0.6f * ragged;
    const float strength =
        SmoothStep(-0.75f, -0.15f, mottle_.Gradient(round * 0.35f + Vec3f{4.4f, 0.0f, 2.2f}));
    if (strength <= 0.0f)
        return false;
    const float cell = std::floor(phase);
    const float s = phase - cell;  // 0..1 west to east across one wave
    // Each wave its own height and lean, and some not there at all: a train of like waves at
    // even spacing reads as stamped.
    const uint32_t index = static_cast<uint32_t>(static_cast<int32_t>(cell));
    const float size = 0.35f + WaveDraw(index, 1);
    const float lean = 1.4f + 1.4f * WaveDraw(index, 2);
    const float present = SmoothStep(0.15f, 0.35f, WaveDraw(index, 3));
    const float strip = SmoothStep(-0.3f, 0.15f, y) * (1.0f - SmoothStep(0.85f, 1.4f, y));
    Lab out = Mix(*colour, Lab{86.0f, -3.0f, -9.0f}, 0.5f * strip * strength);
    // The crest: a long slope up from the west, its top past the middle, a steep rounded face
    // down to the east; the wobble vanishes at the wave's ends so neighbours join.
    const float wobble =
        0.2f * std::sin(kPi * s) * mottle_.Fbm(Vec3f{phase * 2.3f, y * 1.7f, 5.5f}, 3);
    const float skew = std::clamp(s + wobble, 0.0f, 1.0f);
    const float rise = std::sin(kPi * std::pow(skew, lean));
    const float crest = (0.2f + 0.62f * size * rise) *
                        (1.0f + 0.25f * mottle_.Gradient(Vec3f{phase * 1.3f, 2.2f, y * 1.1f}));
    // A blue-grey shadow under the crest's eastern half, a bright line along its top.
    const float below = crest - y;
    const float shadow = SmoothStep(-0.02f, 0.08f, below) * (1.0f - SmoothStep(0.2f, 0.6f, below)) *
                         SmoothStep(0.35f, 0.7f, s + wobble) * SmoothStep(0.0f, 0.2f, rise);
    const float lineAway = (y - crest - 0.05f) / 0.09f;
    const float line = std::exp(-lineAway * lineAway) * (0.4f + 0.6f * rise);
    out = Mix(out, Lab{64.0f, -4.0f, -11.0f}, 0.7f * shadow * strength * present);
    out = Mix(out, Lab{93.0f, -2.0f, -5.0f}, 0.85f * line * strength * present);
    *colour = out;
    return true;
}

Dye PlanetFlow::Source(Vec3f p) const {
    const float lat = LatitudeDeg(p);
    const Band& band = BandAt(lat);
    Lab colour = BandColour(lat);
    if (band.belt && band.south < 12.0f && band.north > 12.0f) {
        // The north equatorial belt is darkest and reddest along its southern edge, where the
        // hot spots clear the upper clouds, and paler toward its northern edge.
        const float across = (lat - band.south) / (band.north - band.south) - 0.5f;
        colour.l += 10.0f * across;
        colour.b -= 5.0f * across;
    }
    // The dye varies along a ramp from the band's deep colour through its own to white cloud:
    // belts carry white cloud and darker red-brown, zones blue-grey and white, so what varies
    // is colour, not only lightness.
    const float high = SmoothStep(35.0f, 60.0f, std::fabs(lat));
    const Lab cloudWhite = Mix(Lab{90.0f, -1.4f, -1.5f}, Lab{70.0f, -1.5f, 1.0f}, high);
    const Lab deep = band.belt
                         ? Mix(Lab{38.0f, 14.0f, 22.0f}, Lab{44.0f, 5.0f, 12.0f}, high)
                         : Mix(Lab{62.0f, -2.5f, -6.0f}, Lab{44.0f + 2.0f, -1.0f, 4.0f}, high);
    // Long stretches along a band, thin streaks across it (shear keeps them straight, eddies
    // fold them into filaments) and mottling at every scale down to a few texels.
    const float latRad = lat * kDegree;
    const float stretches =
        mottle_.Gradient(Vec3f{p.x * 4.0f, p.y * 14.0f, p.z * 4.0f} + Vec3f{11.3f, 4.1f, 7.7f});
    const float streaks = mottle_.Fbm(Vec3f{p.x * 2.5f, latRad * 120.0f, p.z * 2.5f}, 5, 0.75f);
    const float squash = 2.0f;
    const float mottling =
        mottle_.Fbm(Vec3f{p.x * 24.0f, latRad * 24.0f * squash, p.z * 24.0f}, 7, 0.62f);
    // Granules: small dark and light cells, everywhere but thickest at high latitudes.
    const float granules = mottle_.Fbm(p * 120.0f + Vec3f{3.7f, 1.9f, 6.1f}, 3, 0.6f);
    // Poleward of about 30 degrees the streaks and mottling calm down (more so under the polar
    // haze) and cells take over: pale and dark spots from under a degree to a few degrees across,
    // drawn out a little east-west by the shear, some ringed, thickest at mid-latitudes and
    // thinning out under the haze, gathered in clusters with bare stretches between, more of them
    // in the north than in the south, over a fainter grain of small ones.
    const float temperate = SmoothStep(28.0f, 45.0f, std::fabs(lat));
    const float polar = SmoothStep(52.0f, 68.0f, std::fabs(lat));
    const float calm = (1.0f - 0.68f * temperate) * (1.0f - 0.5f * polar);
    const float settled = 1.0f - 0.5f * temperate;
    const float signal = 0.9f * (0.6f + 0.45f * high) * granules +
                         calm * (0.6f * (1.0f - 0.5f * high) * stretches +
                                 (band.belt ? 0.7f : 0.6f) * settled * streaks +
                                 0.65f * (1.0f + 0.2f * high) * settled * mottling);
    colour = signal >= 0.0f ? Mix(colour, cloudWhite, std::min(1.0f, signal))
                            : Mix(colour, deep, std::min(1.0f, -signal));
    // Bright convective clouds well up here and there in the equatorial belts; the flow folds
    // them into white filaments and rifts through the brown.
    if (band.belt) {
        const float tropical = 1.0f - SmoothStep(18.0f, 26.0f, std::fabs(lat));
        if (tropical > 0.0f) {
            const float towers =
                1.5f * tropical *
                std::max(0.0f, mottle_.Spots(Vec3f{p.x * 20.0f, latRad * 20.0f, p.z * 20.0f} +
                                                 Vec3f{3.1f, 0.7f, 2.2f},
                                             0.25f));
            colour = Mix(colour, Lab{92.0f, -1.5f, 0.0f}, std::min(1.0f, towers));
        }
    }
    const float clusters = SmoothStep(
        -0.3f, 0.4f,
        mottle_.Gradient(Vec3f{p.x * 3.5f, p.y * 6.0f, p.z * 3.5f} + Vec3f{6.6f, 4.2f, 0.3f}));
    const float density = (lat > 0.0f ? 0.5f : 0.3f) * (0.2f + 1.6f * clusters);
    const float cells = 4.0f * temperate * (1.0f - 0.8f * polar) *
                        (mottle_.Spots(Vec3f{p.x * 24.0f, latRad * 31.2f, p.z * 24.0f}, density) +
                         0.35f * mottle_.Spots(Vec3f{p.x * 40.0f, latRad * 52.0f, p.z * 40.0f} +
                                                   Vec3f{5.5f, 0.5f, 9.5f},
                                               0.9f));
    if (cells >= 0.0f)
        colour = Mix(colour, Lab{colour.l + 12.0f, colour.a - 1.0f, colour.b - 3.0f},
                     std::min(1.0f, cells));
    else
        colour = Mix(colour, Lab{colour.l - 12.0f, colour.a - 0.5f, colour.b - 5.0f},
                     std::min(1.0f, -cells));
    // Under the polar hoods the colour comes in soft blotches, blue-grey and tan, drawn out a
    // little east-west.
    const float hood = SmoothStep(50.0f, 62.0f, std::fabs(lat));
    if (hood > 0.0f) {
        const float blotch = hood * mottle_.Fbm(Vec3f{p.x * 10.0f, p.y * 18.0f, p.z * 10.0f} +
                                                    Vec3f{2.9f, 6.1f, 0.4f},
                                                3, 0.55f);
        colour.l += 7.5f * blotch;
        colour.a += 1.2f * blotch;
        colour.b += 7.5f * blotch;
    }
    // Colour changes along each band over tens of degrees: belts from orange to grey-brown,
    // zones from cream to a bluish white.
    const float tint =
        mottle_.Gradient(Vec3f{p.x * 3.0f, p.y * 9.0f, p.z * 3.0f} + Vec3f{2.3f, 7.1f, 4.4f});
    if (band.belt) {
        colour.a += 3.0f * tint;
        colour.b += 6.0f * tint;
    } else {
        colour.a -= 0.6f * tint;
        colour.b += 3.0f * tint;
    }
    // Pale cells are convective towers, higher than the deck round them; dark ones are holes.
    float relief = band.relief + 0.25f * signal + 0.15f * std::clamp(cells, -1.0f, 1.0f);

    // Storms and spots.
    float storm = 0.0f;
    for (uint16_t index : FeaturesNear(p)) {
        const Feature& f = features_[index];
        Offset o;
        if (!OffsetFrom(f, p, 1.6f, &o))
            continue;
        float weight = 0.0f;
        const Lab own = FeatureColour(f, o.de, o.dn, colour, &weight);
        if (weight <= 0.0f)
            continue;
        // Only a little of an oval's own colour is laid in the flow: at full strength the storm's
        // winds wind it into rings round it, a halo no real oval has. The rest is drawn over.
        const bool oval = f.kind == FeatureKind::WhiteOval || f.kind == FeatureKind::DarkOval;
        colour = Mix(colour, own, oval ? 0.3f * weight : weight);
        storm = std::max(storm, weight);
        const float lift = f.kind == FeatureKind::HotSpot ? -0.5f
                           : f.kind == FeatureKind::Barge ? -0.2f
                           : f.kind == FeatureKind::Plume || f.kind == FeatureKind::StormWake
                               ? 0.6f
                               : 0.3f;
        relief += lift * weight;
    }
    // Clouds: bright puffs in the zones, none on the storms (the shader's shifted cloud layers
    // would copy a storm round the planet).
    const float puffs = SmoothStep(0.1f, 0.6f, mottle_.Fbm(p * 22.0f + Vec3f{5.1f, 2.7f, 8.3f}, 3));
    Dye dye;
    dye.colour = ToRgb(colour);
    dye.relief = relief;
    dye.cloud = (band.belt ? 0.2f * puffs : puffs) * (1.0f - storm);
    return dye;
}

}  // namespace assets
