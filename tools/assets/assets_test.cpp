// Tests of the asset generator: the sphere mesh's layout, and a small run of the whole generator
// read back through the project's own readers (sizes, formats, mip counts, seams, unit normals,
// determinism).
#include <gtest/gtest.h>

// A private PNG reader for the measuring test.
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "gfx/bmp.h"
#include "gfx/image.h"
#include "gfx/xfile.h"
#include "tools/assets/atmosphere.h"
#include "tools/assets/detail_map.h"
#include "tools/assets/flow_map.h"
#include "tools/assets/generator.h"
#include "tools/assets/palette.h"
#include "tools/assets/planet_flow.h"
#include "tools/assets/planet_maps.h"
#include "tools/assets/planet_stats.h"
#include "tools/assets/sphere_mesh.h"
#include "tools/assets/test_weather.h"

namespace {

using assets_test::PlanetWeather;
using assets_test::SmallWeatherSettings;

const assets::AtmosphereRecord& SmallWeather() {
    static const assets::AtmosphereRecord weather = assets::SimulateAtmosphere(
        SmallWeatherSettings(), assets::JupiterJets(), assets::PlanetFlow().Seeds());
    return weather;
}

using assets::kSphereRings;
using assets::kSphereSegments;
using assets::kSphereTriangles;

Vector3 Sub(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

TEST(SphereMesh, CountsNormalsAndWinding) {
    XMesh mesh = assets::MakeSphereMesh(100.0f);
    ASSERT_EQ(kSphereTriangles, 16128u);
    ASSERT_EQ(mesh.indices.size(), 3u * 16128);
    ASSERT_EQ(mesh.positions.size(), 48384u);  // no vertex is shared
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        const Vector3& a = mesh.positions[mesh.indices[t]];
        const Vector3& b = mesh.positions[mesh.indices[t + 1]];
        const Vector3& c = mesh.positions[mesh.indices[t + 2]];
        // Clockwise seen from outside in a left-handed view: (b - a) x (c - a) points outwards.
        Vector3 face = Vec3Cross(Sub(b, a), Sub(c, a));
        Vector3 center = {a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z};
        ASSERT_GT(Vec3Dot(face, center), 0.0f) << "triangle " << t / 3;
    }
    for (size_t k = 0; k < mesh.positions.size(); ++k) {
        const Vector3& p = mesh.positions[k];
        const Vector3& n = mesh.normals[k];
        ASSERT_NEAR(Vec3Length(p), 100.0f, 1e-3f);
        ASSERT_NEAR(n.x * 100.0f, p.x, 1e-3f);
        ASSERT_NEAR(n.y * 100.0f, p.y, 1e-3f);
        ASSERT_NEAR(n.z * 100.0f, p.z, 1e-3f);
    }
}

TEST(SphereMesh, TextureCoordinatesFollowTheFormulaAndTheSeamEndsAtOne) {
    XMesh mesh = assets::MakeSphereMesh(1.0f);
    const double pi = 3.14159265358979323846;
    size_t seamEnds = 0;
    for (size_t k = 0; k < mesh.positions.size(); ++k) {
        const Vector3& p = mesh.positions[k];
        const TexCoord& t = mesh.texcoords[k];
        EXPECT_NEAR(t.v, std::acos(std::fmax(-1.0, std::fmin(1.0, p.y))) / pi, 1e-5);
        if (std::fabs(p.y) == 1.0f) {
            continue;  // the poles: the formula has no value there
        }
        double u = std::fmod(std::atan2(p.z, p.x) * 180.0 / pi - 90.0 + 720.0, 360.0) / 360.0;
        if (t.u == 1.0f) {
            ++seamEnds;
            EXPECT_TRUE(u < 1e-5 || u > 1.0 - 1e-5) << k;
        } else {
            EXPECT_NEAR(t.u, u, 1e-5) << k;
        }
    }
    // Each triangle of the last segment reaches u = 1: two corners of every band quad, one of
    // each fan triangle and two of each band triangle's pair.
    EXPECT_EQ(seamEnds, 2u * 1 + 3u * (kSphereRings - 2));
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        float lo = 1.0f, hi = 0.0f;
        for (int c = 0; c < 3; ++c) {
            lo = std::fmin(lo, mesh.texcoords[mesh.indices[t + c]].u);
            hi = std::fmax(hi, mesh.texcoords[mesh.indices[t + c]].u);
        }
        ASSERT_LE(hi - lo, 1.0f / kSphereSegments + 1e-6f) << "triangle " << t / 3 << " wraps";
    }
}

// One small run of the whole generator, shared by the tests below.
class GeneratedAssets : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        assets::GeneratorOptions options;
        options.mapWidth = 256;
        options.mapHeight = 128;
        options.weather = SmallWeatherSettings();
        std::vector<assets::GeneratedFile> list;
        ok_ = assets::GenerateAssets(options, list, error_);
        files_ = new std::map<std::string, std::vector<uint8_t>>;
        for (auto& file : list) {
            (*files_)[file.name] = std::move(file.bytes);
        }
    }
    static void TearDownTestSuite() { delete files_; }

    static const std::vector<uint8_t>& File(const std::string& name) { return (*files_)[name]; }
    static gfx::Image Decode(const std::string& name) {
        gfx::Image image;
        const std::vector<uint8_t>& bytes = File(name);
        EXPECT_EQ(gfx::DecodeImageFile(bytes.data(), bytes.size(), image), gfx::ImageStatus::Ok)
            << name;
        return image;
    }

    static bool ok_;
    static std::string error_;
    static std::map<std::string, std::vector<uint8_t>>* files_;
};
bool GeneratedAssets::ok_ = false;
std::string GeneratedAssets::error_;
std::map<std::string, std::vector<uint8_t>>* GeneratedAssets::files_ = nullptr;

TEST_F(GeneratedAssets, EveryFileReadsBackWithItsSizeFormatAndLevels) {
    ASSERT_TRUE(ok_) << error_;
    struct Expect {
        std::string name;
        gfx::PixelFormat format;
        uint32_t width, height, levels;
    };
    const uint32_t full = gfx::FullMipCount(256, 128);
    std::vector<Expect> table = {
        {"planet_color.dds", gfx::PixelFormat::Bc3, 256, 128, full},
        {"planet_color_large.dds", gfx::PixelFormat::Bc3, 512, 256, 1},
        {"planet_normal.dds", gfx::PixelFormat::Bc1, 256, 128, full},
        {"sky.dds", gfx::PixelFormat::Bc1, 256, 128, 1},
        {"halo.dds", gfx::PixelFormat::Bc3, 256, 256, 9},
        {"rays_long.jpg", gfx::PixelFormat::Rgba8, 512, 512, 1},
        {"rays_short.jpg", gfx::PixelFormat::Rgba8, 256, 256, 1},
        {"sun.jpg", gfx::PixelFormat::Rgba8, 128, 128, 1},
        {"splash.jpg", gfx::PixelFormat::Rgba8, 512, 512, 1},
        {"bar.jpg", gfx::PixelFormat::Rgba8, 256, 16, 1},
        {"preview.bmp", gfx::PixelFormat::Rgba8, 152, 112, 1},
        {"dialog.bmp", gfx::PixelFormat::Rgba8, 240, 170, 1},
    };
    for (int id = 380; id <= 395; ++id) {
        table.push_back(
            {"flare_" + std::to_string(id) + ".bmp", gfx::PixelFormat::Rgba8, 128, 128, 1});
    }
    EXPECT_EQ(files_->size(), assets::AssetFileNames().size());
    for (const Expect& e : table) {
        SCOPED_TRACE(e.name);
        gfx::Image image = Decode(e.name);
        EXPECT_EQ(image.format, e.format);
        EXPECT_EQ(image.Width(), e.width);
        EXPECT_EQ(image.Height(), e.height);
        EXPECT_EQ(image.levels.size(), e.levels);
        const std::vector<uint8_t>& bytes = File(e.name);
        if (bytes[0] == 'B') {
            EXPECT_EQ(bytes[28], 8) << "8-bit paletted";
        }
    }
    {
        // The flow map is read as numbers: 24 bits, no palette, an eighth of the map's size but
        // at least 64 x 32.
        gfx::Image flow = Decode("planet_flow.bmp");
        EXPECT_EQ(flow.Width(), 64u);
        EXPECT_EQ(flow.Height(), 32u);
        EXPECT_EQ(File("planet_flow.bmp")[28], 24);
    }
    for (const char* name : {"planet.x", "sky.x"}) {
        const std::vector<uint8_t>& bytes = File(name);
        ASSERT_GE(bytes.size(), 16u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), "xof 0303bzip0032");
        XMesh mesh;
        ASSERT_EQ(ReadXFile(bytes.data(), bytes.size(), mesh), XFileStatus::Ok) << name;
        EXPECT_EQ(mesh.indices.size(), 3u * 16128);
        EXPECT_EQ(mesh.positions.size(), 48384u);
        const Matrix identity = MatrixIdentity();
        EXPECT_EQ(std::memcmp(&mesh.transform, &identity, sizeof(Matrix)), 0);
    }
    const std::vector<uint8_t>& icon = File("quorvane.ico");
    ASSERT_GE(icon.size(), 6u + 4 * 16);
    EXPECT_EQ(icon[2] | icon[3] << 8, 1);  // an icon
    EXPECT_EQ(icon[4] | icon[5] << 8, 4);  // 16, 32, 48, 256
}

TEST_F(GeneratedAssets, TwoRunsGiveIdenticalBytes) {
    ASSERT_TRUE(ok_) << error_;
    assets::GeneratorOptions options;
    options.mapWidth = 256;
    options.mapHeight = 128;
    options.weather = SmallWeatherSettings();
    std::vector<assets::GeneratedFile> again;
    std::string error;
    ASSERT_TRUE(assets::GenerateAssets(options, again, error)) << error;
    for (const assets::GeneratedFile& file : again) {
        EXPECT_TRUE(file.bytes == File(file.name)) << file.name << " differs between runs";
    }
}

// Mean absolute difference of two columns of an Rgba8 level, colour channels only.
double ColumnDifference(const gfx::ImageLevel& level, uint32_t a, uint32_t b) {
    double sum = 0.0;
    for (uint32_t y = 0; y < level.height; ++y) {
        for (int c = 0; c < 3; ++c) {
            sum += std::abs(level.bytes[(size_t(y) * level.width + a) * 4 + c] -
                            level.bytes[(size_t(y) * level.width + b) * 4 + c]);
        }
    }
    return sum / (level.height * 3.0);
}

TEST_F(GeneratedAssets, MapsContinueAcrossTheSeam) {
    ASSERT_TRUE(ok_) << error_;
    for (const char* name :
         {"planet_color.dds", "planet_color_large.dds", "planet_normal.dds", "sky.dds"}) {
        SCOPED_TRACE(name);
        gfx::Image image = Decode(name);
        gfx::ImageLevel top = gfx::DecodeLevelToRgba(image.format, image.levels[0]);
        uint32_t w = top.width;
        double typical = 0.0;
        for (uint32_t x = 1; x + 1 < w; ++x) {
            typical += ColumnDifference(top, x, x + 1);
        }
        typical /= (w - 2);
        // Column W-1 is the western neighbour of column 0: no larger step than anywhere else.
        EXPECT_LE(ColumnDifference(top, w - 1, 0), 2.0 * typical + 1.0);
    }
}

// Correlation of the luminance of `full` with that of `large` averaged over 2 x 2 texels, the
// averages taken `shift` large texels east (wrapping round the planet) and `down` south of where
// they belong.
double CorrelationWithHalvedLarge(const gfx::ImageLevel& full, const gfx::ImageLevel& large,
                                  uint32_t shift, uint32_t down = 0) {
    auto luminance = [](const gfx::ImageLevel& level, uint32_t x, uint32_t y) {
        const uint8_t* p = &level.bytes[(size_t(y) * level.width + x % level.width) * 4];
        return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    const double n = double(full.width) * full.height;
    for (uint32_t y = 0; y < full.height; ++y) {
        for (uint32_t x = 0; x < full.width; ++x) {
            const uint32_t lx = 2 * x + shift, ly = std::min(2 * y + down, large.height - 2);
            const double b =
                0.25 * (luminance(large, lx, ly) + luminance(large, lx + 1, ly) +
                        luminance(large, lx, ly + 1) + luminance(large, lx + 1, ly + 1));
            const double a = luminance(full, x, y);
            sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
        }
    }
    const double cov = sab / n - sa / n * sb / n;
    return cov / std::sqrt((saa / n - sa / n * sa / n) * (sbb / n - sb / n * sb / n));
}

// The large colour map is the same weather as the full-size one, texel for texel: halved, it
// lines up with it, and better than it would one texel off.
TEST_F(GeneratedAssets, LargeColourMapIsTheSameWeatherAtTwiceTheSize) {
    ASSERT_TRUE(ok_) << error_;
    const gfx::Image fullImage = Decode("planet_color.dds");
    const gfx::Image largeImage = Decode("planet_color_large.dds");
    const gfx::ImageLevel full = gfx::DecodeLevelToRgba(fullImage.format, fullImage.levels[0]);
    const gfx::ImageLevel large = gfx::DecodeLevelToRgba(largeImage.format, largeImage.levels[0]);
    ASSERT_EQ(large.width, 2 * full.width);
    ASSERT_EQ(large.height, 2 * full.height);
    const double aligned = CorrelationWithHalvedLarge(full, large, 0);
    EXPECT_GT(aligned, 0.9);
    // The bands run east-west, so a texel off along them costs little and one across them a lot.
    EXPECT_GT(aligned, CorrelationWithHalvedLarge(full, large, 2));
    EXPECT_GT(aligned, CorrelationWithHalvedLarge(full, large, large.width - 2));
    EXPECT_GT(aligned, CorrelationWithHalvedLarge(full, large, 0, 2) + 0.05);
}

// The one list gives every file its own name and its own resource id.
TEST(AssetTable, NamesAndIdsAreUnique) {
    const std::vector<std::string> names = assets::AssetFileNames();
    const std::vector<int> ids = assets::AssetResourceIds();
    ASSERT_EQ(names.size(), ids.size());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
}

// The measure agrees with the shared measuring tool on the real planet's map, when it is there.
TEST(PlanetStats, AgreeWithTheMeasuringToolOnTheRealMap) {
    const char* path = "/work/shared/reference/gas-giant/jupiter-cassini-512.png";
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (file.empty())
        GTEST_SKIP() << "no reference map at " << path;
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels =
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    const std::vector<uint8_t> rgb(pixels, pixels + size_t(w) * h * 3);
    stbi_image_free(pixels);
    const assets::PlanetStats stats = assets::MeasurePlanet(rgb, w, h);
    EXPECT_EQ(stats.strongBands, 10);  // the tool: 10, 7.865, 2.458
    EXPECT_NEAR(stats.meanChroma, 7.865, 0.01);
    EXPECT_NEAR(stats.fineGradientRatio, 2.458, 0.005);
    EXPECT_NEAR(stats.highLatitudeEddyRatio, 0.573, 0.002);  // 0.573, 2.041, -2.580
    EXPECT_NEAR(stats.fineGrain, 2.041, 0.002);
    EXPECT_NEAR(stats.polarA, -2.580, 0.002);
}

// The generated planet measured like a real one: the band table, the palette and the flow's
// eddies each move one of these figures out of its range when they break.
TEST(PlanetMaps, MeasureLikeARealGasGiant) {
    const assets::PlanetMaps maps = assets::MakePlanetMaps(1024, 512, PlanetWeather());
    std::vector<uint8_t> rgb(size_t{maps.width} * maps.height * 3);
    for (size_t k = 0; k < size_t{maps.width} * maps.height; ++k)
        for (int c = 0; c < 3; ++c)
            rgb[k * 3 + c] = maps.color.bytes[k * 4 + c];
    const assets::PlanetStats stats = assets::MeasurePlanet(rgb, maps.width, maps.height);
    const struct {
        const char* figure;
        double value, low, high;
    } targets[] = {
        {"strong light and dark bands", static_cast<double>(stats.strongBands), 9, 14},
        {"mean chroma C*", stats.meanChroma, 7, 12},
        {"fine north-south / east-west gradient energy", stats.fineGradientRatio, 2, 3.5},
        // A map whose flow dies out beyond 35 degrees, whose texture is all soft blends and
        // whose polar regions are plain grey-brown fails these three.
        {"along-band L* std, 40-70 degrees over 0-30", stats.highLatitudeEddyRatio, 0.4, 0.8},
        {"fine grain: L* std at 2-4 texel wavelengths", stats.fineGrain, 1.8, 2.8},
        {"polar a* beyond 60 degrees", stats.polarA, -5, -1.5},
    };
    for (const auto& t : targets) {
        EXPECT_GE(t.value, t.low) << t.figure;
        EXPECT_LE(t.value, t.high) << t.figure;
    }
}

TEST(PlanetMaps, NormalsAreUnitAndFollowTheRelief) {
    assets::PlanetMaps maps = assets::MakePlanetMaps(512, 256, PlanetWeather());
    double worst = 0.0;
    int agree = 0, disagree = 0;
    for (uint32_t y = 1; y + 1 < maps.height; ++y) {
        for (uint32_t x = 0; x < maps.width; ++x) {
            const uint8_t* t = &maps.normal.bytes[(size_t(y) * maps.width + x) * 4];
            double n[3];
            for (int c = 0; c < 3; ++c) {
                n[c] = t[c] / 255.0 * 2.0 - 1.0;
            }
            ASSERT_EQ(t[3], 255);
            ASSERT_GT(n[2], 0.0);
            worst =
                std::fmax(worst, std::fabs(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) - 1));
            // Relief rising towards +u (east) tilts the normal towards -x. The maker differences
            // over at least the north step, so rows near a pole span more texels east.
            const double lat = 3.14159265358979 / 2 - 3.14159265358979 * (y + 0.5) / maps.height;
            const uint32_t reach = static_cast<uint32_t>(std::clamp(
                std::lround(1.0 / std::max(std::cos(lat), 1e-6)), 1l, long{maps.width / 4}));
            uint32_t right = (x + reach) % maps.width, left = (x + maps.width - reach) % maps.width;
            float rise = maps.relief[size_t(y) * maps.width + right] -
                         maps.relief[size_t(y) * maps.width + left];
            // Only where the tilt is beyond 8-bit rounding (a step of 2 / 255).
            if (std::fabs(rise) > 0.02f && std::fabs(n[0]) > 3.0 / 255) {
                (rise > 0) == (n[0] < 0) ? ++agree : ++disagree;
            }
        }
    }
    EXPECT_LT(worst, 0.015);  // 8-bit rounding only
    // Enough steep texels to make the check meaningful; the relief is deliberately gentle.
    EXPECT_GT(agree, 40);
    EXPECT_EQ(disagree, 0);
}

// The flow map by latitude: the zonal mean of its rate in u alternates from jet to jet (at least
// four changes of sign from pole to pole) and follows the flow's own jets (east is toward
// growing u); no rate is stored beyond full scale within 50 degrees of the equator; the fastest
// jet runs at about one scale.
// The detail map's warp is read as an offset from its mean: a mean off 127.5 would shift every
// close view, a seam would draw a grid of lines over it, and each component must be there at all
// and not clipped flat. Its x and y must be independent, or it would push edges along one
// diagonal.
TEST(DetailMap, WarpIsNeutralTilesWithoutASeamAndSwirls) {
    const uint32_t size = 128;
    const gfx::ImageLevel map = assets::MakeDetailMap(size);
    ASSERT_EQ(map.width, size);
    ASSERT_EQ(map.height, size);
    const double n = double{size} * size;
    auto at = [&](int channel, uint32_t i, uint32_t j) {
        return static_cast<double>(map.bytes[(size_t{j % size} * size + i % size) * 4 + channel]);
    };
    double mean[2] = {};
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        double sum = 0.0, squares = 0.0;
        int clipped = 0;
        for (uint32_t j = 0; j < size; ++j) {
            for (uint32_t i = 0; i < size; ++i) {
                const double v = at(c, i, j);
                sum += v;
                squares += v * v;
                clipped += v == 0.0 || v == 255.0;
            }
        }
        mean[c] = sum / n;
        EXPECT_NEAR(mean[c], 127.5, 0.5);
        EXPECT_NEAR(std::sqrt(squares / n - mean[c] * mean[c]), 40.0, 4.0);
        EXPECT_LT(clipped, static_cast<int>(n / 500));

        // A seam is a kink: the second differences across each edge of the tile (at the last
        // and the first texel, read wrapping) against those across the tile's middle, which is
        // a lattice line of every noise in it as the edge is (their statistics differ from the
        // cells' insides).
        for (const bool alongX : {true, false}) {
            SCOPED_TRACE(alongX ? "across x" : "across y");
            auto bend = [&](uint32_t m, uint32_t k) {
                const uint32_t before = m + size - 1, after = m + 1;
                return alongX ? std::fabs(at(c, after, k) - 2.0 * at(c, m, k) + at(c, before, k))
                              : std::fabs(at(c, k, after) - 2.0 * at(c, k, m) + at(c, k, before));
            };
            double middle = 0.0, seam = 0.0;
            for (uint32_t k = 0; k < size; ++k) {
                middle += bend(size / 2 - 1, k) + bend(size / 2, k);
                seam += bend(size - 1, k) + bend(0, k);
            }
            EXPECT_LT(seam, 1.5 * middle) << "seam " << seam / size << ", middle " << middle / size;
        }
    }
    double covariance = 0.0;
    for (uint32_t j = 0; j < size; ++j)
        for (uint32_t i = 0; i < size; ++i)
            covariance += (at(0, i, j) - mean[0]) * (at(1, i, j) - mean[1]);
    EXPECT_LT(std::fabs(covariance / n / (40.0 * 40.0)), 0.15);
    for (size_t k = 0; k < map.bytes.size(); k += 4) {
        ASSERT_EQ(map.bytes[k + 2], 128);
        ASSERT_EQ(map.bytes[k + 3], 255);
    }

    EXPECT_EQ(assets::MakeDetailMap(size).bytes, map.bytes) << "not deterministic";
}

TEST(PlanetFlow, StreaksInNeighbouringBeltsAreNotStackedInLongitude) {
    // Two brown streaks one above the other at the same longitude read as a copy.
    struct Place {
        double lat, lon;
    };
    const assets::PlanetFlow flow;
    std::vector<Place> streaks;
    for (const assets::Feature& f : flow.Features()) {
        if (f.kind == assets::FeatureKind::Barge && f.vivid < 1.0f)
            streaks.push_back({assets::LatitudeOf(f.centre), assets::LongitudeOf(f.centre)});
    }
    ASSERT_GE(streaks.size(), 8u);
    for (size_t a = 0; a < streaks.size(); ++a) {
        for (size_t b = a + 1; b < streaks.size(); ++b) {
            if (std::fabs(streaks[a].lat - streaks[b].lat) >= 22.0)
                continue;
            EXPECT_GE(std::fabs(std::remainder(streaks[a].lon - streaks[b].lon, 360.0)), 25.0)
                << "streaks at " << streaks[a].lat << ", " << streaks[a].lon << " and "
                << streaks[b].lat << ", " << streaks[b].lon;
        }
    }
}

TEST(FlowMap, FollowsTheJetsBandByBand) {
    assets::PlanetFlow flow;
    flow.SetWeather(SmallWeather(), 64);
    const uint32_t width = 256, height = 128;
    const gfx::ImageLevel map = assets::BakeFlowMap(flow, width, height);
    const double scale = assets::FlowMapScale(flow);
    std::vector<double> mean(height), jets(height);
    int clampedAwayFromPoles = 0;
    double fastest = 0.0;
    for (uint32_t j = 0; j < height; ++j) {
        const double lat = 90.0 - 180.0 * (j + 0.5) / height;
        for (uint32_t i = 0; i < width; ++i) {
            const uint8_t* t = &map.bytes[(size_t{j} * width + i) * 4];
            mean[j] += assets::FlowRate(t[0]) / width;
            const bool atLimit = t[0] == 1 || t[0] == 255 || t[1] == 1 || t[1] == 255;
            clampedAwayFromPoles += atLimit && std::fabs(lat) < 50.0;
            EXPECT_EQ(t[3], 255);
        }
        jets[j] = flow.ZonalSpeed(static_cast<float>(lat)) /
                  (2.0 * 3.14159265358979 * std::cos(lat * 3.14159265358979 / 180.0)) / scale;
        if (std::fabs(lat) < 60.0)
            fastest = std::max(fastest, std::fabs(mean[j]));
    }
    // The phase offsets spread over the period and change smoothly (no wrap from 255 to 0, which
    // the texture filter would blend into a wrong phase), across the seam too.
    int low = 0, high = 0, jumps = 0;
    for (uint32_t j = 0; j < height; ++j) {
        for (uint32_t i = 0; i < width; ++i) {
            const int b = map.bytes[(size_t{j} * width + i) * 4 + 2];
            const int east = map.bytes[(size_t{j} * width + (i + 1) % width) * 4 + 2];
            low += b < 64;
            high += b > 191;
            jumps += std::abs(b - east) > 80;
        }
    }
    EXPECT_GT(low, static_cast<int>(width * height / 20));
    EXPECT_GT(high, static_cast<int>(width * height / 20));
    EXPECT_EQ(jumps, 0);

    int changes = 0;
    double sxy = 0, sxx = 0, syy = 0;
    for (uint32_t j = 0; j < height; ++j) {
        if (j > 0 && (mean[j] > 0) != (mean[j - 1] > 0))
            ++changes;
        if (std::fabs(90.0 - 180.0 * (j + 0.5) / height) > 70.0)
            continue;  // where a little arc is a lot of u
        sxy += mean[j] * jets[j];
        sxx += mean[j] * mean[j];
        syy += jets[j] * jets[j];
    }
    EXPECT_GE(changes, 4);
    EXPECT_GT(sxy / std::sqrt(sxx * syy), 0.9) << "the zonal mean strays from the jets";
    EXPECT_EQ(clampedAwayFromPoles, 0);
    EXPECT_GT(fastest, 0.6) << "the fastest jet should come near full scale";
}

TEST(Palette, KeepsFewColoursExactlyAndApproximatesGradientsClosely) {
    gfx::ImageLevel few = gfx::MakeLevel(gfx::PixelFormat::Rgba8, 16, 16);
    for (size_t k = 0; k < 256; ++k) {
        few.bytes[k * 4] = static_cast<uint8_t>(k);
        few.bytes[k * 4 + 1] = static_cast<uint8_t>(255 - k);
        few.bytes[k * 4 + 2] = static_cast<uint8_t>(k * 7);
    }
    gfx::PalettedPicture exact = assets::QuantizeToPalette(few);
    ASSERT_EQ(exact.palette.size(), 256u);
    for (size_t k = 0; k < 256; ++k) {
        const auto& c = exact.palette[exact.indices[k]];
        ASSERT_EQ(c[0], few.bytes[k * 4]);
        ASSERT_EQ(c[1], few.bytes[k * 4 + 1]);
        ASSERT_EQ(c[2], few.bytes[k * 4 + 2]);
    }
    // A smooth two-axis gradient of 4096 colours.
    gfx::ImageLevel smooth = gfx::MakeLevel(gfx::PixelFormat::Rgba8, 64, 64);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            uint8_t* t = &smooth.bytes[(size_t(y) * 64 + x) * 4];
            t[0] = static_cast<uint8_t>(x * 4), t[1] = static_cast<uint8_t>(y * 4), t[2] = 128;
        }
    }
    gfx::PalettedPicture reduced = assets::QuantizeToPalette(smooth);
    ASSERT_LE(reduced.palette.size(), 256u);
    int worst = 0;
    for (size_t k = 0; k < 64 * 64; ++k) {
        const auto& c = reduced.palette[reduced.indices[k]];
        for (int ch = 0; ch < 3; ++ch) {
            worst = std::max(worst, std::abs(int(c[ch]) - int(smooth.bytes[k * 4 + ch])));
        }
    }
    EXPECT_LE(worst, 12);  // 16 x 16 cells over a 256 x 256 range: about 8 per step
}

}  // namespace
