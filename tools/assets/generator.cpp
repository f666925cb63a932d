#include "tools/assets/generator.h"

#include <chrono>
#include <functional>
#include <thread>

#include "gfx/xfile.h"
#include "tools/assets/caption.h"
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
// Resource ids of flare slots 0..15: 390-395 for the shapes, 380-389 for the starbursts.
int FlareResourceId(int slot) { return slot < 6 ? 390 + slot : 380 + (slot - 6); }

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

}  // namespace

std::vector<std::string> AssetFileNames() {
    std::vector<std::string> names = {"planet_color.dds", "planet_normal.dds", "sky.dds",
                                      "planet.x",         "sky.x",             "halo.dds",
                                      "rays_long.jpg",    "rays_short.jpg",    "sun.jpg"};
    for (int slot = 0; slot < kFlareElementCount; ++slot) {
        names.push_back("flare_" + std::to_string(FlareResourceId(slot)) + ".bmp");
    }
    for (const char* name : {"splash.jpg", "bar.jpg", "preview.bmp", "dialog.bmp", "quorvane.ico"}) {
        names.push_back(name);
    }
    return names;
}

bool GenerateAssets(const GeneratorOptions& options, std::vector<GeneratedFile>& files,
                    std::string& error) {
    const CaptionFont font;
    if (!font.ok()) {
        error = std::string("cannot read the caption font ") + kCaptionFontPath +
                " (package fonts-dejavu-core)";
        return false;
    }
    std::vector<std::string> names = AssetFileNames();
    files.assign(names.size(), GeneratedFile{});
    for (size_t k = 0; k < names.size(); ++k) {
        files[k].name = names[k];
    }
    auto make = [&](size_t index, const std::function<std::vector<uint8_t>()>& work) {
        Clock::time_point start = Clock::now();
        files[index].bytes = work();
        files[index].seconds += SecondsSince(start);
    };

    // The maps first: everything drawn of the planet comes from them.
    Clock::time_point start = Clock::now();
    const PlanetMaps planet = MakePlanetMaps(options.mapWidth, options.mapHeight);
    files[0].seconds = files[1].seconds = SecondsSince(start) / 2;
    start = Clock::now();
    const gfx::ImageLevel sky = MakeSkyMap(options.mapWidth, options.mapHeight);
    files[2].seconds = SecondsSince(start);

    // The three block encodings are independent single-threaded jobs: run them side by side.
    {
        std::thread color([&] {
            make(0, [&] { return EncodeDds(planet.color, gfx::PixelFormat::Bc3, gfx::kFullMipChain); });
        });
        std::thread normal([&] {
            make(1, [&] { return EncodeDds(planet.normal, gfx::PixelFormat::Bc1, gfx::kFullMipChain); });
        });
        make(2, [&] { return EncodeDds(sky, gfx::PixelFormat::Bc1, 1); });
        color.join();
        normal.join();
    }
    make(3, [] { return WriteXFile(MakeSphereMesh(1.0f), XFileEncoding::Compressed); });
    make(4, [] { return WriteXFile(MakeSphereMesh(100.0f), XFileEncoding::Compressed); });
    make(5, [] { return EncodeDds(MakeHalo(256), gfx::PixelFormat::Bc3, gfx::kFullMipChain); });
    make(6, [] { return EncodeJpeg(MakeLongRays(512), kJpegQuality); });
    make(7, [] { return EncodeJpeg(MakeShortRays(256), kJpegQuality); });
    make(8, [] { return EncodeJpeg(MakeSunDisc(128), kJpegQuality); });
    for (int slot = 0; slot < kFlareElementCount; ++slot) {
        make(9 + slot, [slot] { return EncodeBmp8(MakeFlareElement(slot, kFlareSize)); });
    }
    size_t next = 9 + kFlareElementCount;
    make(next, [&] {
        gfx::ImageLevel splash = RenderPlanetView(planet, sky, SplashView());
        const std::string caption = "Loading...";
        const float size = 30.0f;
        const uint8_t white[3] = {236, 232, 224};
        float x = (splash.width - font.Measure(caption, size)) * 0.5f;
        font.Draw(splash, caption, size, x, splash.height - 44.0f, white, true);
        return EncodeJpeg(splash, kJpegQuality);
    });
    make(next + 1, [] { return EncodeJpeg(MakeLoadingBar(256, 16), kJpegQuality); });
    make(next + 2, [&] { return EncodeBmp8(RenderPlanetView(planet, sky, PictureView(152, 112))); });
    make(next + 3, [&] { return EncodeBmp8(RenderPlanetView(planet, sky, PictureView(240, 170))); });
    make(next + 4, [&] {
        return MakeIconFile(
            [&](uint32_t size) { return RenderPlanetView(planet, sky, IconView(size)); });
    });
    for (const GeneratedFile& file : files) {
        if (file.bytes.empty()) {
            error = "could not encode " + file.name;
            return false;
        }
    }
    return true;
}

}  // namespace assets
