#include "tools/assets/generator.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "gfx/bmp.h"
#include "gfx/xfile.h"
#include "resources/resource_ids.h"
#include "tools/assets/caption.h"
#include "tools/assets/detail_map.h"
#include "tools/assets/encode.h"
#include "tools/assets/icon.h"
#include "tools/assets/planet_maps.h"
#include "tools/assets/raycaster.h"
#include "tools/assets/sky_map.h"
#include "tools/assets/sphere_mesh.h"
#include "tools/assets/sun_pictures.h"

namespace assets {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr int kJpegQuality = 92;
constexpr uint32_t kFlareSize = 128;
// The detail map: 256 texels are 128 of the full-size colour map at the shader's scale, ample
// for a warp whose eddies are 8 colour texels wide.
constexpr uint32_t kDetailMapSize = 256;

// The show's look in the three pictures: the planet off-centre, lit from the side.
ViewSettings SplashView() {
    ViewSettings view;
    view.width = 512;
    view.height = 512;
    view.samples = 3;
    view.distance = 3.0f;
    view.fieldOfView = 48.0f;
    view.offsetY = -0.04f;
    return view;
}

ViewSettings PictureView(uint32_t width, uint32_t height) {
    ViewSettings view;
    view.width = width;
    view.height = height;
    view.samples = 4;
    view.distance = 3.4f;
    view.fieldOfView = 42.0f;
    view.offsetX = 0.08f;
    return view;
}

ViewSettings IconView(uint32_t size) {
    ViewSettings view;
    view.width = size;
    view.height = size;
    view.samples = size <= 48 ? 6 : 4;
    view.distance = 2.75f;
    view.fieldOfView = 47.0f;
    view.sunAngle = 140.0f;
    view.transparentBackground = true;
    return view;
}

// What the makers draw on: the planet's maps and the sky panorama, made once before any file,
// and the caption font.
struct AssetInputs {
    AtmosphereRecord weather;
    PlanetMaps planet;
    gfx::ImageLevel sky;
    const CaptionFont* font;
};

using Maker = std::vector<uint8_t> (*)(const AssetInputs&);

std::vector<uint8_t> MakePlanetColourFile(const AssetInputs& in) {
    return EncodeDds(in.planet.color, gfx::PixelFormat::Bc3, gfx::kFullMipChain);
}
// The colour map's top level at twice the size each way, made by the same flow traced at twice
// the density (and more paths a texel); one level, since the full-size chain below it is the
// colour map's own.
std::vector<uint8_t> MakePlanetLargeColourFile(const AssetInputs& in) {
    const PlanetMaps large =
        MakePlanetMaps(2 * in.planet.width, 2 * in.planet.height, in.weather, kLargeMapTracing);
    return EncodeDds(large.color, gfx::PixelFormat::Bc3, 1);
}
std::vector<uint8_t> MakePlanetNormalFile(const AssetInputs& in) {
    return EncodeDds(in.planet.normal, gfx::PixelFormat::Bc1, gfx::kFullMipChain);
}
std::vector<uint8_t> MakePlanetFlowFile(const AssetInputs& in) {
    std::vector<uint8_t> bytes;
    if (gfx::WriteBmp24(in.planet.flow, bytes) != gfx::ImageStatus::Ok)
        bytes.clear();
    return bytes;
}
// Uncompressed, one level (the loader makes the mips): block compression would put steps into the
// smooth warp.
std::vector<uint8_t> MakePlanetDetailFile(const AssetInputs&) {
    std::vector<uint8_t> bytes;
    if (gfx::WriteBmp24(MakeDetailMap(kDetailMapSize), bytes) != gfx::ImageStatus::Ok)
        bytes.clear();
    return bytes;
}
std::vector<uint8_t> MakeSkyFile(const AssetInputs& in) {
    return EncodeDds(in.sky, gfx::PixelFormat::Bc1, 1);
}
std::vector<uint8_t> MakePlanetMeshFile(const AssetInputs&) {
    return WriteXFile(MakeSphereMesh(1.0f), XFileEncoding::Compressed);
}
std::vector<uint8_t> MakeSkyMeshFile(const AssetInputs&) {
    return WriteXFile(MakeSphereMesh(100.0f), XFileEncoding::Compressed);
}
std::vector<uint8_t> MakeHaloFile(const AssetInputs&) {
    return EncodeDds(MakeHalo(256), gfx::PixelFormat::Bc3, gfx::kFullMipChain);
}
std::vector<uint8_t> MakeLongRaysFile(const AssetInputs&) {
    return EncodeJpeg(MakeLongRays(512), kJpegQuality);
}
std::vector<uint8_t> MakeShortRaysFile(const AssetInputs&) {
    return EncodeJpeg(MakeShortRays(256), kJpegQuality);
}
std::vector<uint8_t> MakeSunDiscFile(const AssetInputs&) {
    return EncodeJpeg(MakeSunDisc(128), kJpegQuality);
}
template <int slot>
std::vector<uint8_t> MakeFlareFile(const AssetInputs&) {
    static_assert(slot >= 0 && slot < kFlareElementCount, "one of the sixteen texture slots");
    return EncodeBmp8(MakeFlareElement(slot, kFlareSize));
}
std::vector<uint8_t> MakeSplashFile(const AssetInputs& in) {
    gfx::ImageLevel splash = RenderPlanetView(in.planet, in.sky, SplashView());
    const std::string caption = "Loading...";
    const float size = 30.0f;
    const uint8_t white[3] = {236, 232, 224};
    const float x = (splash.width - in.font->Measure(caption, size)) * 0.5f;
    in.font->Draw(splash, caption, size, x, splash.height - 44.0f, white, true);
    return EncodeJpeg(splash, kJpegQuality);
}
std::vector<uint8_t> MakeLoadingBarFile(const AssetInputs&) {
    return EncodeJpeg(MakeLoadingBar(256, 16), kJpegQuality);
}
std::vector<uint8_t> MakePreviewFile(const AssetInputs& in) {
    return EncodeBmp8(RenderPlanetView(in.planet, in.sky, PictureView(152, 112)));
}
std::vector<uint8_t> MakeDialogPictureFile(const AssetInputs& in) {
    return EncodeBmp8(RenderPlanetView(in.planet, in.sky, PictureView(240, 170)));
}
std::vector<uint8_t> MakeIconFileBytes(const AssetInputs& in) {
    return MakeIconFile(
        [&](uint32_t size) { return RenderPlanetView(in.planet, in.sky, IconView(size)); });
}

// Every generated file: its name, its resource id and its maker, from the one list the resource
// script reads too.
struct AssetSpec {
    const char* file;
    int id;
    Maker make;
};

constexpr AssetSpec kAssets[] = {
#define ASSET(id, type, file, maker) {file, id, maker},
#include "resources/asset_files.inc"
#undef ASSET
};
constexpr size_t kAssetCount = sizeof kAssets / sizeof kAssets[0];

// Up to three makers at once, in table order: the large colour map, first in the table, traces
// its texels on several threads and then encodes them; the full-size block encodings after it
// are single-threaded and run beside it; the ray-cast pictures share out their rows
// internally. Each maker writes only its own file, so the output never depends on the order in
// which they finish.
void RunMakers(const AssetInputs& inputs, std::vector<GeneratedFile>& files) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k = next++; k < kAssetCount; k = next++) {
            const Clock::time_point start = Clock::now();
            files[k].bytes = kAssets[k].make(inputs);
            files[k].seconds += SecondsSince(start);
        }
    };
    std::thread second(work), third(work);
    work();
    second.join();
    third.join();
}

}  // namespace

std::vector<std::string> AssetFileNames() {
    std::vector<std::string> names;
    for (const AssetSpec& asset : kAssets)
        names.push_back(asset.file);
    return names;
}

std::vector<int> AssetResourceIds() {
    std::vector<int> ids;
    for (const AssetSpec& asset : kAssets)
        ids.push_back(asset.id);
    return ids;
}

bool GenerateAssets(const GeneratorOptions& options, std::vector<GeneratedFile>& files,
                    std::string& error) {
    const CaptionFont font;
    if (!font.ok()) {
        error = std::string("cannot read the caption font ") + kCaptionFontPath +
                " (package fonts-dejavu-core)";
        return false;
    }
    files.assign(kAssetCount, GeneratedFile{});
    for (size_t k = 0; k < kAssetCount; ++k)
        files[k].name = kAssets[k].file;

    // The maps first: everything drawn of the planet comes from them. Their time is shared out
    // to the files made from them.
    Clock::time_point start = Clock::now();
    AssetInputs inputs{{}, {}, {}, &font};
    bool simulated = false;
    if (!PlanetWeather(options.weather, options.weatherCache, inputs.weather, simulated, error))
        return false;
    if (options.weatherReport)
        options.weatherReport(simulated, SecondsSince(start));
    start = Clock::now();
    inputs.planet = MakePlanetMaps(options.mapWidth, options.mapHeight, inputs.weather);
    const double planetSeconds = SecondsSince(start);
    start = Clock::now();
    inputs.sky = MakeSkyMap(options.mapWidth, options.mapHeight);
    const double skySeconds = SecondsSince(start);
    for (size_t k = 0; k < kAssetCount; ++k) {
        if (kAssets[k].id == IDR_PLANET_COLOUR_MAP || kAssets[k].id == IDR_PLANET_NORMAL_MAP)
            files[k].seconds = planetSeconds / 2;
        else if (kAssets[k].id == IDR_SKY_MAP)
            files[k].seconds = skySeconds;
    }

    RunMakers(inputs, files);
    for (const GeneratedFile& file : files) {
        if (file.bytes.empty()) {
            error = "could not encode " + file.name;
            return false;
        }
    }
    return true;
}

}  // namespace assets
