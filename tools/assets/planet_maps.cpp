#include "tools/assets/planet_maps.h"

#include <algorithm>
#include <cmath>

#include "tools/assets/parallel.h"

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kDegree = static_cast<float>(kPi / 180.0);

struct Rgb {
    float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(Rgb a, float s) {
    return {a.r * s, a.g * s, a.b * s};
}

float SmoothStep(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The band table sampled every kBandStep degrees of (warped) latitude from -kBandSpan to
// +kBandSpan: two colours (the field wanders between them along the band), relief and how
// turbulent the band's edges are. Built once per map from a fixed seed, then smoothed so that
// band edges are soft before the warping roughens them.
constexpr float kBandSpan = 100.0f;
constexpr float kBandStep = 0.05f;
constexpr int kBandEntries = static_cast<int>(2 * kBandSpan / kBandStep) + 1;

struct BandSample {
    Rgb color, alt;
    float relief;
    float turbulence;
};

BandSample MixBand(const BandSample& a, const BandSample& b, float t) {
    return {Mix(a.color, b.color, t), Mix(a.alt, b.alt, t), a.relief + (b.relief - a.relief) * t,
            a.turbulence + (b.turbulence - a.turbulence) * t};
}

class BandTable {
  public:
    BandTable() : samples_(kBandEntries) {
        SeededRandom random(0x51A7E5u);
        // Light zones and darker belts alternate; these families are the planet's palette:
        // creams and ivories for the zones; tans, ochres, rust, umber and a muted blue-grey for
        // the belts.
        const Rgb zones[] = {{0.95f, 0.90f, 0.79f},
                             {0.97f, 0.95f, 0.89f},
                             {0.91f, 0.82f, 0.66f},
                             {0.94f, 0.85f, 0.64f},
                             {0.90f, 0.86f, 0.78f}};
        const Rgb belts[] = {{0.72f, 0.56f, 0.41f}, {0.80f, 0.59f, 0.33f}, {0.68f, 0.38f, 0.24f},
                             {0.53f, 0.39f, 0.29f}, {0.82f, 0.57f, 0.44f}, {0.56f, 0.58f, 0.62f},
                             {0.62f, 0.53f, 0.46f}};
        const Rgb polar[] = {{0.50f, 0.52f, 0.56f}, {0.44f, 0.46f, 0.51f}, {0.56f, 0.55f, 0.55f}};
        std::vector<float> edges;
        std::vector<BandSample> bands;
        float lat = -kBandSpan;
        bool zone = true;
        auto pick = [&](bool isZone) {
            Rgb c = isZone ? zones[random.Next() % 5] : belts[random.Next() % 7];
            // A small hue and brightness jitter so that no two bands share a colour exactly.
            float warm = static_cast<float>(random.Range(-0.04, 0.04));
            float bright = static_cast<float>(random.Range(0.93, 1.04));
            return Scale(Rgb{c.r + warm, c.g, c.b - warm}, bright);
        };
        while (lat < kBandSpan) {
            float a = std::fabs(lat);
            float width = a < 20.0f   ? random.Range(4.0, 10.0)
                          : a < 55.0f ? random.Range(2.0, 7.0)
                                      : random.Range(1.5, 4.5);
            float mid = std::fabs(lat + width * 0.5f);
            Rgb color = pick(zone);
            Rgb alt = Mix(color, pick(zone), 0.6f);
            // Towards the poles the bands fade into grey-blue, darker and calmer in colour.
            float polarity = SmoothStep(48.0f, 76.0f, mid);
            Rgb grey = polar[random.Next() % 3];
            color = Mix(color, grey, polarity * 0.75f);
            alt = Mix(alt, grey, polarity * 0.75f);
            float relief = (zone ? 0.5f : -0.5f) * (1.0f - 0.5f * polarity);
            float turbulence = static_cast<float>(random.Range(0.3, 1.0));
            edges.push_back(lat);
            bands.push_back({color, alt, relief, turbulence});
            lat += width;
            zone = !zone;
        }
        edges.push_back(kBandSpan + 1.0f);
        // Fine sub-bands: thin lines of lighter and darker tone inside every band.
        float phase[4], period[4];
        for (int k = 0; k < 4; ++k) {
            phase[k] = static_cast<float>(random.Range(0.0, 2 * kPi));
            period[k] = static_cast<float>(random.Range(0.7, 2.6));
        }
        std::vector<BandSample> raw(kBandEntries);
        size_t band = 0;
        for (int i = 0; i < kBandEntries; ++i) {
            float l = -kBandSpan + i * kBandStep;
            while (band + 1 < bands.size() && l >= edges[band + 1]) {
                ++band;
            }
            float fine = 0.0f;
            for (int k = 0; k < 4; ++k) {
                fine += std::sin(l * 2.0f * static_cast<float>(kPi) / period[k] + phase[k]);
            }
            raw[i] = bands[band];
            raw[i].color = Scale(raw[i].color, 1.0f + 0.03f * fine);
            raw[i].alt = Scale(raw[i].alt, 1.0f - 0.02f * fine);
            raw[i].relief += 0.03f * fine;
        }
        // Soften the edges with two passes of a box blur (about 1.4 degrees wide together).
        const int radius = 7;
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < kBandEntries; ++i) {
                BandSample sum{{0, 0, 0}, {0, 0, 0}, 0, 0};
                int count = 0;
                for (int k = std::max(0, i - radius); k <= std::min(kBandEntries - 1, i + radius);
                     ++k) {
                    const BandSample& s = raw[k];
                    sum.color = {sum.color.r + s.color.r, sum.color.g + s.color.g,
                                 sum.color.b + s.color.b};
                    sum.alt = {sum.alt.r + s.alt.r, sum.alt.g + s.alt.g, sum.alt.b + s.alt.b};
                    sum.relief += s.relief;
                    sum.turbulence += s.turbulence;
                    ++count;
                }
                float inv = 1.0f / count;
                samples_[i] = {Scale(sum.color, inv), Scale(sum.alt, inv), sum.relief * inv,
                               sum.turbulence * inv};
            }
            raw = samples_;
        }
    }

    BandSample At(float latitudeDegrees) const {
        float f = (std::clamp(latitudeDegrees, -kBandSpan, kBandSpan) + kBandSpan) / kBandStep;
        int i = std::min(static_cast<int>(f), kBandEntries - 2);
        return MixBand(samples_[i], samples_[i + 1], f - i);
    }

  private:
    std::vector<BandSample> samples_;
};

// An oval storm: it swirls the field around its centre and paints its own colours.
struct Storm {
    float latitude, longitude;    // degrees; longitude measured like u (0 at the seam)
    float halfWidth, halfHeight;  // radians along east and north
    float spin;                   // radians of swirl at the centre
    Rgb core, collar;
    float relief;
    // Derived.
    Vec3f center, east, north;
    float reachCos;  // cosine of the angle beyond which the storm has no effect
};

Storm MakeStorm(float latitude, float longitude, float halfWidthDeg, float halfHeightDeg,
                float spin, Rgb core, Rgb collar, float relief) {
    Storm storm{latitude,
                longitude,
                halfWidthDeg * kDegree,
                halfHeightDeg * kDegree,
                spin,
                core,
                collar,
                relief,
                {},
                {},
                {},
                0.0f};
    storm.center = MapDirection(longitude / 360.0, 0.5 - latitude / 180.0);
    // East follows increasing u (see MapDirection); north completes the frame.
    storm.east = Normalized(Cross(storm.center, Vec3f{0.0f, 1.0f, 0.0f}));
    storm.north = Cross(storm.east, storm.center);
    storm.reachCos = std::cos(2.6f * std::max(storm.halfWidth, storm.halfHeight));
    return storm;
}

std::vector<Storm> MakeStorms() {
    std::vector<Storm> storms = {
        // The great oval: brick-red with a pale hollow around it.
        MakeStorm(-22.0f, 250.0f, 12.0f, 6.0f, 2.4f, {0.76f, 0.36f, 0.22f}, {0.96f, 0.90f, 0.80f},
                  0.9f),
        // Dark barges in the northern belt.
        MakeStorm(17.0f, 320.0f, 4.0f, 1.4f, 1.2f, {0.40f, 0.25f, 0.19f}, {0.70f, 0.52f, 0.38f},
                  -0.4f),
        MakeStorm(16.0f, 130.0f, 3.2f, 1.2f, 1.2f, {0.43f, 0.27f, 0.20f}, {0.72f, 0.54f, 0.40f},
                  -0.4f),
        // Larger pale ovals with swirled interiors.
        MakeStorm(-40.5f, 150.0f, 4.5f, 3.0f, 2.2f, {0.96f, 0.93f, 0.86f}, {0.66f, 0.52f, 0.40f},
                  0.6f),
        MakeStorm(38.0f, 205.0f, 4.0f, 2.6f, -2.0f, {0.93f, 0.89f, 0.80f}, {0.62f, 0.52f, 0.44f},
                  0.5f),
        MakeStorm(-57.0f, 300.0f, 3.0f, 2.2f, 2.0f, {0.80f, 0.82f, 0.84f}, {0.46f, 0.46f, 0.50f},
                  0.4f),
    };
    // Strings of small white ovals in a few bands, spaced irregularly along longitude.
    struct Chain {
        float latitude, size;
        int count;
        float spin;
    };
    const Chain chains[] = {{-33.5f, 1.6f, 7, -2.0f},
                            {43.0f, 1.2f, 5, 2.0f},
                            {-50.0f, 1.1f, 6, -2.0f},
                            {27.0f, 0.9f, 4, 1.8f}};
    SeededRandom random(0x0BA15u);
    for (const Chain& chain : chains) {
        float longitude = static_cast<float>(random.Range(0.0, 360.0));
        for (int k = 0; k < chain.count; ++k) {
            float size = chain.size * static_cast<float>(random.Range(0.7, 1.2));
            float lat = chain.latitude + static_cast<float>(random.Range(-0.6, 0.6));
            float white = static_cast<float>(random.Range(0.93, 0.99));
            storms.push_back(MakeStorm(lat, longitude, size * 1.5f, size, chain.spin,
                                       {white, white * 0.98f, white * 0.93f}, {0.58f, 0.46f, 0.36f},
                                       0.35f));
            longitude = std::fmod(
                longitude + 360.0f / chain.count * static_cast<float>(random.Range(0.5, 1.4)),
                360.0f);
        }
    }
    return storms;
}

struct StormEffect {
    Vec3f point;   // the swirled sample position
    float mask;    // 0..1: how much of the storm's own colour shows
    float collar;  // 0..1: the ring around it
    float radius;  // elliptical distance from the centre (1 at the oval's edge)
    int storm;     // which storm, or -1
};

StormEffect ApplyStorms(const std::vector<Storm>& storms, Vec3f p) {
    StormEffect effect{p, 0.0f, 0.0f, 10.0f, -1};
    for (size_t s = 0; s < storms.size(); ++s) {
        const Storm& storm = storms[s];
        if (Dot(p, storm.center) < storm.reachCos) {
            continue;
        }
        float x = Dot(p, storm.east), y = Dot(p, storm.north);
        float ex = x / storm.halfWidth, ey = y / storm.halfHeight;
        float e2 = ex * ex + ey * ey;
        // Solid-body spin inside, falling off quickly outside, so the oval winds its own
        // material into a spiral while the bands around it only bend.
        float angle = storm.spin * std::exp(-e2 * 1.3f);
        float c = std::cos(angle), sn = std::sin(angle);
        float rx = (ex * c - ey * sn) * storm.halfWidth;
        float ry = (ex * sn + ey * c) * storm.halfHeight;
        effect.point = Normalized(effect.point + storm.east * (rx - x) + storm.north * (ry - y));
        float e = std::sqrt(e2);
        if (e < effect.radius) {
            effect.mask = 1.0f - SmoothStep(0.6f, 1.05f, e);
            effect.collar = SmoothStep(0.85f, 1.0f, e) * (1.0f - SmoothStep(1.05f, 1.45f, e));
            effect.radius = e;
            effect.storm = static_cast<int>(s);
        }
        p = effect.point;
    }
    return effect;
}

Vec3f Stretch(Vec3f p, float across, float along) {
    // Noise stretched along longitude: higher frequency in y makes features long and thin.
    return {p.x * along, p.y * across, p.z * along};
}

// Turns p about the polar axis: how the zonal winds shear the cloud deck. Rotation keeps the
// point on the sphere, so the field stays seamless and calm at the poles.
Vec3f TurnAboutAxis(Vec3f p, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {p.x * c - p.z * s, p.y, p.x * s + p.z * c};
}

// The jets: how far (radians) the flow at a latitude has carried the clouds east or west.
// Alternating jets of a few degrees' width tilt the turbulence into chevrons and festoons.
float JetOffset(float latitudeDegrees) {
    float l = latitudeDegrees * kDegree;
    return 0.40f * std::sin(l * 23.0f + 0.7f) + 0.22f * std::sin(l * 41.0f + 2.1f) +
           0.06f * std::sin(l * 67.0f + 4.0f);
}

// Latitude bands of high haze (degrees: centre, half-width).
constexpr float kCloudBands[][2] = {{-47.0f, 6.0f}, {-27.0f, 4.0f}, {7.0f, 5.0f}, {31.0f, 6.5f}};

struct Texel {
    Rgb color;
    float cloud;
    float relief;
};

struct PlanetField {
    BandTable bands;
    std::vector<Storm> storms = MakeStorms();
    NoiseField warp{0xB4D5u};
    NoiseField detail{0xDE7A11u};
    NoiseField haze{0xC10D5u};

    Texel At(Vec3f p) const {
        StormEffect storm = ApplyStorms(storms, p);
        const Vec3f s = storm.point;
        const float lat0 = std::asin(std::clamp(s.y, -1.0f, 1.0f)) / kDegree;
        const float polar = SmoothStep(55.0f, 82.0f, std::fabs(lat0));
        const float turbulence = bands.At(lat0).turbulence;
        // Broad meanders, sampled in the sheared frame so that they lean along the jets.
        const Vec3f a = TurnAboutAxis(s, JetOffset(lat0));
        const Vec3f broad = Stretch(a, 5.0f, 2.6f);
        const float qx = warp.Fbm(broad, 3), qy = warp.Fbm(broad + Vec3f{31.4f, 47.2f, 12.9f}, 3);
        // Finer turbulence fed by the meanders, with half the shear: its top octave would
        // otherwise be sheared into lines thinner than a texel. Long smooth filaments.
        const Vec3f b = TurnAboutAxis(s, 0.5f * JetOffset(lat0 + 2.0f * qy));
        const Vec3f fine = Stretch(b, 16.0f, 7.0f) + Vec3f{qx, qy, -qx} * 1.4f;
        const float rx = warp.Fbm(fine, 3, 0.45f);
        const float ry = warp.Fbm(fine + Vec3f{73.1f, 19.8f, 55.3f}, 3, 0.45f);
        // Near the poles the deck breaks into smaller, rounder eddies.
        float eddies = 0.0f;
        if (polar > 0.0f) {
            eddies = detail.Fbm(s * 26.0f + Vec3f{rx, ry, qx} * 0.8f, 3, 0.5f);
        }
        // Some stretches of every band are calm, others churn.
        const float churn = SmoothStep(-0.45f, 0.45f, detail.Fbm(Stretch(a, 2.0f, 2.2f), 2));
        const float amount =
            (0.5f + 2.4f * turbulence) * (0.55f + 0.7f * churn) * (1.0f + 0.6f * polar);
        // Where the bands are turbulent the finest stage folds the edges over into curls. It is
        // sampled unsheared (the shear reaches it through rx, ry): at this frequency the jets'
        // shear would draw lines thinner than a texel.
        const float curls =
            turbulence * warp.Fbm(Stretch(s, 42.0f, 20.0f) + Vec3f{rx, ry, qy} * 2.2f, 2, 0.5f);
        const float lat = lat0 + amount * (0.8f * qx + 1.3f * rx) + polar * 1.6f * eddies +
                          0.8f * (ry * qy) + 0.8f * curls * (0.4f + 0.6f * churn);
        // The relief follows only the broad flow, so the normal map stays gentle.
        const float reliefLat = lat0 + amount * (0.8f * qx + 0.6f * rx);
        const BandSample band = bands.At(lat);
        // Colour wanders slowly between the band's two tones along its length.
        const float drift = detail.Fbm(Stretch(a, 3.0f, 1.4f) + Vec3f{5.0f, 9.0f, 2.0f}, 2);
        Rgb color = Mix(band.color, band.alt, SmoothStep(-0.35f, 0.35f, drift + 0.3f * ry));
        // Soft light and dark along the filaments, never speckle.
        color = Scale(color, 1.0f + 0.045f * rx + 0.03f * qy);
        // Poles: darker and bluer.
        color = {color.r * (1.0f - 0.22f * polar), color.g * (1.0f - 0.17f * polar),
                 color.b * (1.0f - 0.06f * polar)};
        float relief = bands.At(reliefLat).relief + 0.15f * rx * turbulence + 0.1f * qx +
                       0.15f * polar * eddies;
        if (storm.storm >= 0) {
            const Storm& st = storms[storm.storm];
            // Inside: the spiral the spin drew, lighter at the heart, darker near the rim.
            const float swirl = detail.Fbm(s * (2.5f / st.halfHeight), 3, 0.5f);
            const float heart = 1.0f - SmoothStep(0.0f, 0.6f, storm.radius);
            const float rim = SmoothStep(0.45f, 0.8f, storm.radius);
            Rgb core = Scale(st.core, 0.88f + 0.14f * heart - 0.08f * rim + 0.1f * swirl);
            core = Mix(core, color, 0.25f * heart * SmoothStep(0.0f, 0.5f, swirl));
            color = Mix(color, st.collar, storm.collar * 0.6f);
            color = Mix(color, core, storm.mask);
            relief += st.relief * storm.mask * (0.8f + 0.2f * swirl);
        }
        float cloud = 0.0f;
        for (const auto& hazeBand : kCloudBands) {
            float d = std::fabs(lat - hazeBand[0]);
            cloud = std::max(cloud, 1.0f - SmoothStep(hazeBand[1] * 0.3f, hazeBand[1], d));
        }
        if (cloud > 0.0f) {
            float puffs = haze.Fbm(Stretch(b, 14.0f, 4.0f) + Vec3f{qx, qy, rx}, 3);
            cloud *= SmoothStep(-0.3f, 0.4f, puffs);
        }
        return {color, cloud, relief};
    }
};

// A binomial 1-4-6-4-1 blur along rows (wrapping at the seam) and then columns (clamped at the
// poles): it takes the texel-scale roughness out of the height field so that the normal map
// shows relief, not aliasing.
void SoftenRelief(std::vector<float>& relief, uint32_t width, uint32_t height) {
    const float taps[5] = {1.0f / 16, 4.0f / 16, 6.0f / 16, 4.0f / 16, 1.0f / 16};
    std::vector<float> rows(relief.size());
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            const float* in = &relief[size_t{j} * width];
            for (uint32_t i = 0; i < width; ++i) {
                float sum = 0.0f;
                for (int k = -2; k <= 2; ++k) {
                    sum += taps[k + 2] * in[(i + width + k) % width];
                }
                rows[size_t{j} * width + i] = sum;
            }
        }
    });
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            for (uint32_t i = 0; i < width; ++i) {
                float sum = 0.0f;
                for (int k = -2; k <= 2; ++k) {
                    int row = std::clamp(static_cast<int>(j) + k, 0, static_cast<int>(height) - 1);
                    sum += taps[k + 2] * rows[size_t(row) * width + i];
                }
                relief[size_t{j} * width + i] = sum;
            }
        }
    });
}

uint8_t ToByte(float value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

Vec3f MapDirection(double u, double v) {
    double phi = kPi / 2 + 2 * kPi * u;
    double lat = kPi / 2 - kPi * v;
    double c = std::cos(lat);
    return {static_cast<float>(c * std::cos(phi)), static_cast<float>(std::sin(lat)),
            static_cast<float>(c * std::sin(phi))};
}

PlanetMaps MakePlanetMaps(uint32_t width, uint32_t height) {
    PlanetMaps maps;
    maps.width = width;
    maps.height = height;
    maps.relief.assign(size_t{width} * height, 0.0f);
    maps.color = gfx::MakeLevel(gfx::PixelFormat::Rgba8, width, height);
    maps.normal = gfx::MakeLevel(gfx::PixelFormat::Rgba8, width, height);
    const PlanetField field;
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            for (uint32_t i = 0; i < width; ++i) {
                Vec3f p = MapDirection((i + 0.5) / width, (j + 0.5) / height);
                Texel texel = field.At(p);
                uint8_t* out = &maps.color.bytes[(size_t{j} * width + i) * 4];
                out[0] = ToByte(texel.color.r);
                out[1] = ToByte(texel.color.g);
                out[2] = ToByte(texel.color.b);
                out[3] = ToByte(texel.cloud * 0.9f);
                maps.relief[size_t{j} * width + i] = texel.relief;
            }
        }
    });
    SoftenRelief(maps.relief, width, height);
    // Normals from the finished height field: distances on the unit sphere per texel step.
    const float strength = 0.0025f;
    ForEachRowRange(height, [&](uint32_t first, uint32_t end) {
        for (uint32_t j = first; j < end; ++j) {
            double lat = kPi / 2 - kPi * (j + 0.5) / height;
            float eastStep = static_cast<float>(2 * kPi * std::max(std::cos(lat), 1e-3) / width);
            float northStep = static_cast<float>(kPi / height);
            uint32_t up = j == 0 ? 0 : j - 1, down = j + 1 == height ? j : j + 1;
            const float* row = &maps.relief[size_t{j} * width];
            for (uint32_t i = 0; i < width; ++i) {
                uint32_t left = i == 0 ? width - 1 : i - 1, right = i + 1 == width ? 0 : i + 1;
                float dEast = (row[right] - row[left]) / (2.0f * eastStep);
                // Row `up` is further north.
                float dNorth =
                    (maps.relief[size_t{up} * width + i] - maps.relief[size_t{down} * width + i]) /
                    (static_cast<float>(down - up) * northStep);
                Vec3f n = Normalized({-strength * dEast, -strength * dNorth, 1.0f});
                uint8_t* out = &maps.normal.bytes[(size_t{j} * width + i) * 4];
                out[0] = ToByte((n.x + 1.0f) * 0.5f);
                out[1] = ToByte((n.y + 1.0f) * 0.5f);
                out[2] = ToByte((n.z + 1.0f) * 0.5f);
                out[3] = 255;
            }
        }
    });
    return maps;
}

}  // namespace assets
