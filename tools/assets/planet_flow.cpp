#include "tools/assets/planet_flow.h"

#include <algorithm>
#include <cmath>

#include "tools/assets/parallel.h"

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kDegree = static_cast<float>(kPi / 180.0);
constexpr float kTwoPi = static_cast<float>(2.0 * kPi);

float SmoothStep(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Vec3f East(Vec3f p) {
    Vec3f e = Cross(Vec3f{0.0f, 1.0f, 0.0f}, p);
    float length = std::sqrt(Dot(e, e));
    if (length < 1e-6f)
        return {0.0f, 0.0f, -1.0f};  // at a pole any direction will do; the jets are still there
    return e * (1.0f / length);
}

// Where p lies from a vortex's centre, along the vortex's own east and north, in its half-width
// and half-height; false when p is more than `reach` half-widths from the centre.
struct VortexOffset {
    Vec3f east, north;
    float de, dn;
};
bool OffsetFrom(const Vortex& vortex, Vec3f p, float reach, VortexOffset* out) {
    const Vec3f d = p - vortex.centre;
    if (Dot(d, d) > reach * reach * vortex.halfWidth * vortex.halfWidth)
        return false;
    out->east = East(vortex.centre);
    out->north = Cross(vortex.centre, out->east);
    out->de = Dot(d, out->east) / vortex.halfWidth;
    out->dn = Dot(d, out->north) / vortex.halfHeight;
    return true;
}

float LatitudeDeg(Vec3f p) {
    return std::asin(std::clamp(p.y, -1.0f, 1.0f)) / kDegree;
}

// The palette, from real belts and zones (CIELAB aims in the comments): zones near-neutral,
// belts light tan, the northern equatorial belt warmest, the poles grey-brown.
constexpr Rgb kEquatorialZone = {0.799f, 0.788f, 0.767f};       // L 81, a 0, b 3
constexpr Rgb kTropicalZone = {0.749f, 0.745f, 0.738f};         // L 77, a 0, b 1
constexpr Rgb kZone = {0.803f, 0.813f, 0.810f};                 // L 83, a -1, b 0
constexpr Rgb kNorthEquatorialBelt = {0.618f, 0.453f, 0.307f};  // L 52, a 12, b 27
constexpr Rgb kSouthEquatorialBelt = {0.636f, 0.501f, 0.379f};  // L 56, a 9, b 22
constexpr Rgb kTemperateBelt = {0.681f, 0.593f, 0.512f};        // L 64, a 5, b 14
constexpr Rgb kHighBelt = {0.601f, 0.524f, 0.442f};             // L 57, a 4, b 14
constexpr Rgb kHighZone = {0.590f, 0.600f, 0.598f};             // L 63, a -1, b 0
constexpr Rgb kPolar = {0.515f, 0.518f, 0.503f};                // L 55, a -1, b 2
constexpr Rgb kFaded = {0.571f, 0.543f, 0.506f};                // L 58, a 1, b 6
constexpr Rgb kGreatStorm = {0.765f, 0.591f, 0.519f};           // L 66, a 14, b 16

// The layout of a Jupiter-like planet, south to north; the edges are jittered by a seed.
struct BandLayout {
    float north;  // degrees; each band runs from the previous edge to this one
    Rgb colour;
    bool belt;
    float turbulence;
};
constexpr BandLayout kLayout[] = {
    {-52.0f, kPolar, true, 0.9f},                // south polar region
    {-48.0f, kHighBelt, true, 0.8f},             // south-south-south temperate belt
    {-43.0f, kHighZone, false, 0.6f},            // south-south temperate zone
    {-38.0f, kHighBelt, true, 0.8f},             // south-south temperate belt
    {-33.0f, kZone, false, 0.6f},                // south temperate zone
    {-27.0f, kTemperateBelt, true, 0.8f},        // south temperate belt
    {-19.0f, kTropicalZone, false, 0.5f},        // south tropical zone
    {-7.0f, kSouthEquatorialBelt, true, 0.85f},  // south equatorial belt
    {7.0f, kEquatorialZone, false, 0.5f},        // equatorial zone
    {17.0f, kNorthEquatorialBelt, true, 1.0f},   // north equatorial belt
    {24.0f, kTropicalZone, false, 0.5f},         // north tropical zone
    {31.0f, kTemperateBelt, true, 0.8f},         // north temperate belt
    {36.0f, kZone, false, 0.6f},                 // north temperate zone
    {41.0f, kHighBelt, true, 0.8f},              // north-north temperate belt
    {46.0f, kHighZone, false, 0.6f},             // north-north temperate zone
    {50.0f, kHighBelt, true, 0.8f},              // north-north-north temperate belt
    {90.0f, kPolar, true, 0.9f},                 // north polar region
};

// How much of a band's own colour shows at a latitude: full in the tropics, fading beyond 30
// degrees to the faint bands of the high latitudes.
float ContrastEnvelope(float latitudeDeg) {
    const float a = std::fabs(latitudeDeg);
    return 1.0f - 0.7f * SmoothStep(22.0f, 42.0f, a);
}

std::vector<Band> MakeBands() {
    SeededRandom random(0x6A7570u);
    std::vector<Band> bands;
    float south = -90.0f;
    for (const BandLayout& layout : kLayout) {
        float north = layout.north;
        if (north < 89.0f)
            north += static_cast<float>(random.Range(-0.8, 0.8));
        Band band;
        band.south = south;
        band.north = north;
        band.colour = layout.colour;
        band.belt = layout.belt;
        band.turbulence = layout.turbulence;
        band.relief = layout.belt ? 0.35f : 0.75f;
        bands.push_back(band);
        south = north;
    }
    return bands;
}

}  // namespace

Vec3f DirectionOf(float latitudeDeg, float longitudeDeg) {
    const double lat = latitudeDeg * kPi / 180.0;
    const double phi = kPi / 2 + longitudeDeg * kPi / 180.0;
    const double c = std::cos(lat);
    return {static_cast<float>(c * std::cos(phi)), static_cast<float>(std::sin(lat)),
            static_cast<float>(c * std::sin(phi))};
}

PlanetFlow::PlanetFlow(uint32_t gridWidth)
    : bands_(MakeBands()),
      stir_(0x5717u),
      mottle_(0x307713u),
      gridWidth_(std::max(16u, gridWidth)),
      gridHeight_(std::max(8u, gridWidth / 2)) {
    // The jets sit on the edges between belts and zones. Belts turn cyclonically, so the jet on a
    // belt's equatorward edge runs east and the one on its poleward edge west; they weaken
    // towards the poles.
    for (size_t k = 0; k + 1 < bands_.size(); ++k) {
        const Band& below = bands_[k];
        const Band& above = bands_[k + 1];
        if (below.belt == above.belt)
            continue;
        const float edge = below.north;
        const bool equatorward = (edge >= 0.0f) == above.belt;
        const float strength = 0.5f * (1.0f - 0.7f * SmoothStep(20.0f, 55.0f, std::fabs(edge)));
        jets_.push_back({edge, equatorward ? strength : -0.6f * strength, 2.2f});
    }
    // Vortices: the great storm in the south tropical zone with its wake in the belt beside it,
    // white ovals, a chain of small anticyclones, dark barges in the north equatorial belt, small
    // polar cyclones. Each turns with the shear at its latitude.
    SeededRandom random(0x5708u);
    auto add = [&](float lat, float lon, float halfWidthDeg, float halfHeightDeg, float speed,
                   float tint, Rgb hue) {
        Vortex v;
        v.centre = DirectionOf(lat, lon);
        v.halfWidth = halfWidthDeg * kDegree;
        v.halfHeight = halfHeightDeg * kDegree;
        // Shear vorticity -du/dy of the jets at this latitude.
        const float dy = 0.25f;
        const float shear = -(ZonalSpeed(lat + dy) - ZonalSpeed(lat - dy)) / (2 * dy * kDegree);
        const float sign = shear >= 0.0f ? -1.0f : 1.0f;  // laplacian of a bump is negative
        const float radius = 0.5f * (v.halfWidth + v.halfHeight);
        v.strength = sign * speed * radius;
        v.tint = tint;
        v.hue = hue;
        vortices_.push_back(v);
    };
    add(-22.5f, 110.0f, 11.0f, 6.0f, 0.9f, 0.0f, kGreatStorm);  // the great storm
    for (int k = 0; k < 6; ++k)                                 // white ovals
        add(-34.0f + static_cast<float>(random.Range(-1.0, 1.0)),
            20.0f + 55.0f * k + static_cast<float>(random.Range(-10.0, 10.0)), 2.0f, 1.4f, 0.7f,
            0.25f, kZone);
    for (int k = 0; k < 14; ++k)  // a chain of small anticyclones
        add(-41.0f + static_cast<float>(random.Range(-0.8, 0.8)),
            25.0f * k + static_cast<float>(random.Range(-6.0, 6.0)), 1.0f, 0.8f, 0.6f, 0.6f, kZone);
    for (int k = 0; k < 5; ++k)  // dark barges
        add(15.0f + static_cast<float>(random.Range(-0.6, 0.6)),
            35.0f + 70.0f * k + static_cast<float>(random.Range(-12.0, 12.0)), 2.0f, 0.8f, 0.5f,
            -0.5f, kNorthEquatorialBelt);
    for (int k = 0; k < 40; ++k) {  // small dark cyclones in the belts
        const Band& belt = bands_[1 + 2 * (k % 8)];
        const float lat = static_cast<float>(random.Range(belt.south + 1.0, belt.north - 1.0));
        add(lat, static_cast<float>(random.Range(0.0, 360.0)), 0.8f, 0.6f, 0.5f, -0.9f,
            kNorthEquatorialBelt);
    }
    for (int k = 0; k < 90; ++k) {  // small cyclones and ovals of the high latitudes
        const float lat = static_cast<float>(random.Range(30.0, 62.0)) * (k % 2 ? 1.0f : -1.0f);
        add(lat, static_cast<float>(random.Range(0.0, 360.0)), 0.9f, 0.8f, 0.5f,
            random.Unit() < 0.6 ? -0.6f : 0.5f, kPolar);
    }

    // Which vortices reach each one-degree row of latitude (four half-widths either way).
    vortexRows_.assign(180, {});
    for (size_t k = 0; k < vortices_.size(); ++k) {
        const Vortex& v = vortices_[k];
        const float lat = LatitudeDeg(v.centre);
        const float reach = 4.0f * std::max(v.halfWidth, v.halfHeight) / kDegree + 1.0f;
        const int first = std::max(0, static_cast<int>(std::floor(lat - reach + 90.0f)));
        const int last = std::min(179, static_cast<int>(std::floor(lat + reach + 90.0f)));
        for (int row = first; row <= last; ++row)
            vortexRows_[row].push_back(static_cast<uint16_t>(k));
    }

    // The velocity keyframes.
    grid_.assign(size_t{kKeyframes} * gridHeight_ * gridWidth_, Vec3f{0, 0, 0});
    for (int key = 0; key < kKeyframes; ++key) {
        const float t = static_cast<float>(key) / (kKeyframes - 1);
        ForEachRowRange(gridHeight_, [&](uint32_t first, uint32_t end) {
            for (uint32_t j = first; j < end; ++j) {
                for (uint32_t i = 0; i < gridWidth_; ++i) {
                    const float lat = 90.0f - (j + 0.5f) * 180.0f / gridHeight_;
                    const float lon = (i + 0.5f) * 360.0f / gridWidth_;
                    grid_[(size_t{static_cast<uint32_t>(key)} * gridHeight_ + j) * gridWidth_ + i] =
                        FieldVelocity(DirectionOf(lat, lon), t);
                }
            }
        });
    }
}

const std::vector<uint16_t>& PlanetFlow::VorticesNear(Vec3f p) const {
    const int row = std::clamp(static_cast<int>(LatitudeDeg(p) + 90.0f), 0, 179);
    return vortexRows_[row];
}

float PlanetFlow::ZonalSpeed(float latitudeDeg) const {
    float u = 0.0f;
    for (const Jet& jet : jets_) {
        const float d = (latitudeDeg - jet.latitude) / jet.width;
        u += jet.speed * std::exp(-d * d);
    }
    return u;
}

Vec3f PlanetFlow::FieldVelocity(Vec3f p, float t) const {
    const float lat = LatitudeDeg(p);
    const Vec3f east = East(p);
    Vec3f v = east * ZonalSpeed(lat);

    // The curl of noise: v = p x grad(psi), grad by central differences in 3-D, so nothing
    // depends on the map's seam or its poles. Stronger at band edges, finer towards the poles.
    float edgeNear = 0.0f;
    float turbulence = 0.5f;
    for (const Band& band : bands_) {
        if (lat >= band.south && lat < band.north)
            turbulence = band.turbulence;
        const float d = std::min(std::fabs(lat - band.south), std::fabs(lat - band.north));
        edgeNear = std::max(edgeNear, std::exp(-d * d / 6.0f));
    }
    const float amplitude = 0.18f * turbulence * (0.45f + 0.55f * edgeNear);
    const float finer = 1.0f + std::fabs(lat) / 40.0f;
    const Vec3f drift = Vec3f{0.61f, 0.23f, 0.37f} * (1.7f * t);
    auto psi = [&](Vec3f q) {
        float sum = 0.0f;
        // The broadest octave is held back: eddies that large would tilt whole bands.
        constexpr float kWeights[5] = {0.3f, 0.9f, 1.0f, 1.35f, 1.15f};
        float f = 12.0f * finer;
        for (int o = 0; o < 5; ++o) {
            sum += kWeights[o] / f * stir_.Gradient(q * f + drift * (1.0f + 0.5f * o));
            f *= 2.03f;
        }
        return sum;
    };
    const float h = 0.002f;
    const Vec3f grad{(psi(p + Vec3f{h, 0, 0}) - psi(p - Vec3f{h, 0, 0})) / (2 * h),
                     (psi(p + Vec3f{0, h, 0}) - psi(p - Vec3f{0, h, 0})) / (2 * h),
                     (psi(p + Vec3f{0, 0, h}) - psi(p - Vec3f{0, 0, h})) / (2 * h)};
    // Stirred harder in the great storm's wake, in the belt beside it.
    const Vortex& storm = vortices_[0];
    const float wakeLat = (lat + 14.0f) / 5.0f;
    const float along = Dot(p - storm.centre, East(storm.centre));
    const float wake = std::exp(-wakeLat * wakeLat) * SmoothStep(0.0f, 0.3f, -along) *
                       (1.0f - SmoothStep(0.6f, 1.4f, -along));
    v = v + Cross(p, grad) * (amplitude * kTwoPi * 0.16f * (1.0f + 1.5f * wake));

    // The vortices: psi = s exp(-q^2), q the offset in the vortex's own east and north.
    for (uint16_t index : VorticesNear(p)) {
        const Vortex& vortex = vortices_[index];
        VortexOffset o;
        if (!OffsetFrom(vortex, p, 4.0f, &o))
            continue;
        const Vec3f &e = o.east, &n = o.north;
        const float de = o.de, dn = o.dn;
        const float bump = vortex.strength * std::exp(-(de * de + dn * dn));
        const Vec3f g =
            (e * (de / vortex.halfWidth) + n * (dn / vortex.halfHeight)) * (-2.0f * bump);
        v = v + Cross(p, g);
    }

    // A row of waves on the equatorial belt's southern edge, which its jet draws into festoons.
    const float edge = bands_[9].south;
    const float dl = (lat - edge) / 2.5f;
    const float lon = std::atan2(p.z, p.x);
    const float wave = 0.0022f * std::exp(-dl * dl);
    const float phase = 11.0f * lon + 2.0f * t + 1.5f * stir_.Gradient(p * 3.0f);
    // psi = wave sin(phase): east part from d/dnorth, north part from d/deast.
    const float dPsiNorth = wave * std::sin(phase) * (-2.0f * dl / (2.5f * kDegree));
    const float dPsiEast =
        wave * std::cos(phase) * 11.0f / std::max(0.05f, std::sqrt(1.0f - p.y * p.y));
    const Vec3f north = Cross(p, east);
    v = v + Cross(p, north * dPsiNorth + east * dPsiEast);
    return v;
}

Vec3f PlanetFlow::Velocity(Vec3f p, float t) const {
    const float lat = std::asin(std::clamp(p.y, -1.0f, 1.0f));
    float u = (std::atan2(p.z, p.x) - static_cast<float>(kPi / 2)) / kTwoPi;
    u -= std::floor(u);
    const float fx = u * gridWidth_ - 0.5f;
    const float fy =
        (static_cast<float>(kPi / 2) - lat) / static_cast<float>(kPi) * gridHeight_ - 0.5f;
    const float fk = std::clamp(t, 0.0f, 1.0f) * (kKeyframes - 1);
    const int k0 = std::min(static_cast<int>(fk), kKeyframes - 2);
    const float wk = fk - k0;
    const int x0f = static_cast<int>(std::floor(fx));
    const float wx = fx - x0f;
    const int x0 = (x0f % static_cast<int>(gridWidth_) + gridWidth_) % gridWidth_;
    const int x1 = (x0 + 1) % gridWidth_;
    const int y0f = static_cast<int>(std::floor(fy));
    const float wy = fy - y0f;
    const int y0 = std::clamp(y0f, 0, static_cast<int>(gridHeight_) - 1);
    const int y1 = std::clamp(y0f + 1, 0, static_cast<int>(gridHeight_) - 1);
    auto at = [&](int k, int x, int y) {
        return grid_[(size_t(k) * gridHeight_ + y) * gridWidth_ + x];
    };
    auto layer = [&](int k) {
        return (at(k, x0, y0) * ((1 - wx) * (1 - wy)) + at(k, x1, y0) * (wx * (1 - wy))) +
               (at(k, x0, y1) * ((1 - wx) * wy) + at(k, x1, y1) * (wx * wy));
    };
    Vec3f v = layer(k0) * (1 - wk) + layer(k0 + 1) * wk;
    return v - p * Dot(v, p);  // back onto the tangent plane
}

Vec3f PlanetFlow::TraceBack(Vec3f p, int steps) const {
    const float dt = 1.0f / steps;
    float t = 1.0f;
    for (int s = 0; s < steps; ++s) {
        const Vec3f k1 = Velocity(p, t);
        const Vec3f mid = Normalized(p - k1 * (0.5f * dt));
        const Vec3f k2 = Velocity(mid, t - 0.5f * dt);
        p = Normalized(p - k2 * dt);
        t -= dt;
    }
    return p;
}

Dye PlanetFlow::InitialDye(Vec3f p0) const {
    const float lat = LatitudeDeg(p0);
    // The band and a soft blend into its neighbour over the last degree.
    size_t k = 0;
    while (k + 1 < bands_.size() && lat >= bands_[k].north)
        ++k;
    const Band& band = bands_[k];
    Rgb colour = band.colour;
    float relief = band.relief;
    const float toNorth = band.north - lat, toSouth = lat - band.south;
    if (k + 1 < bands_.size() && toNorth < 1.5f) {
        const float w = 0.5f * (1.0f - toNorth / 1.5f);
        colour = Mix(colour, bands_[k + 1].colour, w);
        relief += (bands_[k + 1].relief - relief) * w;
    } else if (k > 0 && toSouth < 1.5f) {
        const float w = 0.5f * (1.0f - toSouth / 1.5f);
        colour = Mix(colour, bands_[k - 1].colour, w);
        relief += (bands_[k - 1].relief - relief) * w;
    }
    // Structure inside the band for the flow to fold: faint streaks across it and mottling.
    const float across = (lat - band.south) / std::max(1.0f, band.north - band.south);
    const float streaks = std::sin(across * 3.0f * kTwoPi + 2.0f * mottle_.Gradient(p0 * 5.0f));
    const float mottling = mottle_.Fbm(Vec3f{p0.x * 40.0f, p0.y * 56.0f, p0.z * 40.0f}, 4, 0.6f);
    const float highLatitude = SmoothStep(40.0f, 70.0f, std::fabs(lat));
    // Belts darken and pale in long stretches along their length, as real ones do.
    const float stretches =
        mottle_.Gradient(Vec3f{p0.x * 3.0f, p0.y * 12.0f, p0.z * 3.0f} + Vec3f{11.3f, 4.1f, 7.7f});
    const float shade = 1.0f + 0.035f * streaks * band.turbulence + 0.19f * stretches +
                        (0.11f + 0.2f * highLatitude) * mottling;
    colour = {colour.r * shade, colour.g * shade, colour.b * shade};
    colour = Mix(kFaded, colour, ContrastEnvelope(lat));
    if (std::fabs(lat) > 48.0f)  // the polar hoods: grey-brown, mottled finely
        colour = Mix(colour, kPolar, SmoothStep(48.0f, 62.0f, std::fabs(lat)) * 0.6f);

    Dye dye;
    dye.colour = colour;
    dye.relief = relief + 0.25f * mottling + 0.1f * streaks;
    // Cloud: a few latitude bands, broken into puffs.
    constexpr float kCloudBands[][2] = {
        {-47.0f, 6.0f}, {-27.0f, 4.0f}, {3.0f, 5.0f}, {31.0f, 6.5f}};
    float cloud = 0.0f;
    for (const auto& c : kCloudBands) {
        const float d = (lat - c[0]) / c[1];
        cloud = std::max(cloud, std::exp(-d * d));
    }
    dye.cloud =
        cloud * SmoothStep(-0.2f, 0.5f, mottle_.Fbm(p0 * 9.0f + Vec3f{5.1f, 2.7f, 8.3f}, 3));
    return dye;
}

float PlanetFlow::FeatureWeight(Vec3f p, Rgb* tint, float* tintWeight) const {
    float feature = 0.0f;
    *tintWeight = 0.0f;
    *tint = {0, 0, 0};
    for (uint16_t index : VorticesNear(p)) {
        const Vortex& vortex = vortices_[index];
        VortexOffset o;
        if (!OffsetFrom(vortex, p, 3.0f, &o))
            continue;
        const float de = o.de, dn = o.dn;
        const float w = std::exp(-(de * de + dn * dn) * 1.3f);
        feature = std::max(feature, std::exp(-(de * de + dn * dn) * 0.5f));
        if (w > *tintWeight) {
            *tintWeight = w;
            if (vortex.tint == 0.0f) {
                *tint = vortex.hue;
            } else {
                const float level = vortex.tint > 0.0f ? 0.86f : 0.42f;
                *tint = Mix(vortex.hue, Rgb{level, level * 0.97f, level * 0.93f},
                            std::fabs(vortex.tint));
            }
        }
    }
    return feature;
}

}  // namespace assets
