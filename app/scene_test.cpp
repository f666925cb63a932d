// The scene driver against the recording device double: the loading screens of the assembly,
// the first frame, the fade-in, a lost device, and no heap allocation once frames run. The
// scene's resources come from the built Quorvane.exe, opened as a data file.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/direct3d_runtime.h"
#include "app/orbsaver.h"
#include "core/device_objects.h"
#include "core/random.h"
#include "core/scene_objects.h"
#include "flare/flare_table.h"
#include "flare/sun_flare.h"
#include "planet/planet.h"
#include "planet/sky.h"
#include "scene/frame_math.h"
#include "scene/show.h"
#include "tests/d3d9_double.h"
#include "tests/program_runner.h"

// Every allocation through operator new in this process is counted, so a test can see whether
// a stretch of code allocated. The replacements pair malloc with free on purpose; GCC cannot see
// that across inlined destructors and would warn of a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

D3d9DoubleConfig WorkingCard() {
    D3d9DoubleConfig config = {};
    config.capsResult = D3D_OK;
    config.pixelShaderVersion = 0xFFFF0200;
    config.hardwareCreate = D3D_OK;
    config.softwareCreate = D3D_OK;
    config.displayModeResult = D3D_OK;
    config.desktopFormat = D3DFMT_X8R8G8B8;
    config.maxAnisotropy = 16;
    config.textureFilterCaps = D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR |
                               D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    return config;
}

D3d9DoubleConfig card;
IDirect3D9* WINAPI CreateDouble(UINT) {
    return D3d9DoubleCreate(&card);
}

class Scene : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        resources_ = LoadLibraryExW(quorvane_test::ProgramPath().c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    void SetUp() override {
        ASSERT_NE(resources_, nullptr) << "Quorvane.exe beside the test could not be opened";
        card = WorkingCard();
        direct3DCreate9 = CreateDouble;
        direct3DLibrary = nullptr;
        window_ = CreateWindowW(L"STATIC", L"scene", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
        app_ = new OrbSaver();
        app_->mainWindow = window_;
        app_->instance = resources_;
        app_->runMode = RunMode::Saver;
        app_->rendering = true;
        app_->ResetStateCache();
    }
    void TearDown() override {
        // Leave the objects to the process end, as the program does; only the window goes.
        DestroyWindow(window_);
    }

    static HMODULE resources_;
    HWND window_ = nullptr;
    OrbSaver* app_ = nullptr;
};

HMODULE Scene::resources_ = nullptr;

TEST_F(Scene, AssemblyPresentsSevenLoadingScreensThenFramesFadeIn) {
    ASSERT_TRUE(app_->CreateDevice());
    const D3d9DoubleCounts& counts = *D3d9DoubleDeviceCounts();
    EXPECT_EQ(counts.presents, 7);
    EXPECT_EQ(counts.beginScenes, 7);
    EXPECT_EQ(counts.endScenes, 7);
    EXPECT_EQ(counts.draws, 21) << "splash, bar and mask on each screen";
    // The mask, each screen's third quad, starts at x = -2w: the bar fills from step 6 to 0.
    int drawCount = 0;
    const D3d9DoubleDraw* draws = D3d9DoubleDraws(&drawCount);
    ASSERT_EQ(drawCount, 21);
    for (int screen = 0; screen < 7; ++screen) {
        const int step = 6 - screen;
        const float w = static_cast<float>(step) / 6.0f * 0.052800003439188004f;
        EXPECT_FLOAT_EQ(draws[screen * 3 + 2].vertex1X, -2.0f * w) << "screen " << screen;
    }
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(quadBuffer, nullptr);
    ASSERT_NE(app_->show.sky, nullptr);
    ASSERT_NE(app_->show.planet, nullptr);
    ASSERT_NE(app_->show.sunFlare, nullptr);

    // The first frame pre-rolls the flight 180 times before its own step.
    // The flight draws from the shared generator; replay the same draws for the copy.
    const uint32_t generator = RandomState();
    CFlight expected = app_->show.flight;
    for (int i = 0; i < 181; ++i)
        expected.Advance(1.0);
    RandomSetState(generator);
    app_->SetProjection(static_cast<uint16_t>(app_->width), static_cast<uint16_t>(app_->height));
    D3d9DoubleResetCounts();
    app_->RenderFrame(1.0);
    Vector3 o1, d1, u1, o2, d2, u2;
    app_->show.flight.GetView(o1, d1, u1);
    expected.GetView(o2, d2, u2);
    EXPECT_EQ(std::memcmp(&d1, &d2, sizeof d1), 0) << "the flight was not advanced 181 times";
    EXPECT_EQ(std::memcmp(&u1, &u2, sizeof u1), 0);
    EXPECT_EQ(counts.presents, 1);
    EXPECT_EQ(counts.lastDrawColour, 0xFF000000u) << "the first frame ends with opaque black";

    // The fade lasts 14 frames; the fifteenth frame draws one quad fewer.
    int drawsPerFrame[16] = {};
    drawsPerFrame[1] = counts.draws;
    for (int frame = 2; frame <= 15; ++frame) {
        D3d9DoubleResetCounts();
        app_->RenderFrame(1.0);
        drawsPerFrame[frame] = counts.draws;
        if (frame <= 14) {
            // Still fading: the frame ends with a black quad, lighter each frame.
            EXPECT_EQ(counts.lastDrawColour & 0x00FFFFFFu, 0u) << "frame " << frame;
            EXPECT_GT(counts.lastDrawColour >> 24, 0u) << "frame " << frame;
        }
    }
    EXPECT_LE(app_->show.fadeLevel, 0.0f);
    EXPECT_EQ(drawsPerFrame[15], drawsPerFrame[14] - 1);
}

// A further display's show (the show on every display), on a device of its own: the double's one
// device stands in for it, with a reference of its own. It is built after the main show with a
// camera and a quad buffer of its own, drawn after the main show in every frame, under the sun the
// main show turns, along a flight of its own; the teardown frees its objects too.
TEST_F(Scene, AFurtherDisplayDrawsItsOwnFlightUnderTheSameSun) {
    ASSERT_TRUE(app_->CreateDevice());
    CCamera* const mainCamera = camera;
    IDirect3DVertexBuffer9* const mainQuads = quadBuffer;
    device->AddRef();
    ExtraDisplay& extra = app_->extraDisplays[0];
    extra.objects.device = device;
    extra.planIndex = 1;
    extra.width = 800;
    extra.height = 600;
    app_->extraDisplayCount = 1;
    const D3d9DoubleCounts& counts = *D3d9DoubleDeviceCounts();
    D3d9DoubleResetCounts();
    app_->BuildExtraShows();
    ASSERT_NE(extra.show, nullptr);
    EXPECT_EQ(counts.presents, 7) << "the further display's own loading screens";
    EXPECT_EQ(camera, mainCamera) << "the main display's objects are bound again";
    EXPECT_EQ(quadBuffer, mainQuads);
    ASSERT_NE(extra.objects.camera, nullptr);
    ASSERT_NE(extra.objects.quadBuffer, nullptr);
    EXPECT_NE(extra.objects.camera, mainCamera);
    EXPECT_NE(extra.objects.quadBuffer, mainQuads);
    EXPECT_TRUE(app_->show.leadsSun);
    EXPECT_FALSE(extra.show->leadsSun);

    app_->SetProjection(static_cast<uint16_t>(app_->width), static_cast<uint16_t>(app_->height));
    for (int frame = 0; frame < 3; ++frame) {
        const double before = sunAngle;
        D3d9DoubleResetCounts();
        app_->RenderFrame(1.0);
        EXPECT_EQ(counts.presents, 2) << "frame " << frame;
        if (frame > 0) {
            EXPECT_EQ(sunAngle, StepSunAngle(before, 1.0))
                << "the sun turned once in frame " << frame;
        }
    }
    EXPECT_EQ(camera, mainCamera);
    Vector3 o1, d1, u1, o2, d2, u2;
    app_->show.flight.GetView(o1, d1, u1);
    extra.show->flight.GetView(o2, d2, u2);
    EXPECT_NE(std::memcmp(&d1, &d2, sizeof d1), 0) << "both displays look the same way";

    app_->DestroyScene();
    EXPECT_EQ(extra.objects.camera, nullptr);
    EXPECT_EQ(extra.objects.quadBuffer, nullptr);
    EXPECT_EQ(camera, nullptr);
    EXPECT_EQ(quadBuffer, nullptr);
    EXPECT_EQ(extra.objects.device, device) << "the devices go later, with ReleaseDevice";
}

TEST_F(Scene, FramesAllocateNothing) {
    ASSERT_TRUE(app_->CreateDevice());
    app_->SetProjection(static_cast<uint16_t>(app_->width), static_cast<uint16_t>(app_->height));
    for (int i = 0; i < 3; ++i)
        app_->RenderFrame(1.0);
    const long before = allocations.load();
    for (int i = 0; i < 50; ++i)
        app_->RenderFrame(0.8);
    EXPECT_EQ(allocations.load() - before, 0) << "frames allocated on the heap";
}

TEST_F(Scene, LostDeviceEndsTheRunWithoutDrawing) {
    ASSERT_TRUE(app_->CreateDevice());
    app_->RenderFrame(1.0);
    D3d9DoubleSetCooperativeLevel(D3DERR_DEVICELOST);
    D3d9DoubleResetCounts();
    app_->RenderFrame(1.0);
    const D3d9DoubleCounts& counts = *D3d9DoubleDeviceCounts();
    EXPECT_EQ(counts.clears, 0);
    EXPECT_EQ(counts.draws, 0);
    EXPECT_EQ(counts.presents, 0);
    EXPECT_TRUE(app_->shutdownBegun) << "a lost device must end the run";
    EXPECT_FALSE(app_->rendering);
}

TEST_F(Scene, NothingIsBuiltOutsideAFullScreenRun) {
    app_->rendering = false;
    camera = nullptr;
    quadBuffer = nullptr;
    ASSERT_TRUE(app_->CreateDevice());
    EXPECT_EQ(D3d9DoubleDeviceCounts()->presents, 0);
    EXPECT_EQ(camera, nullptr);
    EXPECT_EQ(quadBuffer, nullptr);
}

// The teardown forgets what it freed, and the first-frame rule belongs to each application
// object: a second object in the same process assembles afresh and pre-rolls its own flight.
TEST_F(Scene, TeardownForgetsItsObjectsAndASecondRunStartsClean) {
    ASSERT_TRUE(app_->CreateDevice());
    app_->RenderFrame(1.0);
    app_->RenderFrame(1.0);
    app_->DestroyScene();
    EXPECT_EQ(camera, nullptr);
    EXPECT_EQ(quadBuffer, nullptr);
    EXPECT_EQ(app_->show.sky, nullptr);
    EXPECT_EQ(app_->show.planet, nullptr);
    EXPECT_EQ(app_->show.sunFlare, nullptr);
    EXPECT_EQ(app_->show.splashTexture, nullptr);
    EXPECT_EQ(app_->show.barTexture, nullptr);

    OrbSaver* second = new OrbSaver();
    second->mainWindow = window_;
    second->instance = resources_;
    second->runMode = RunMode::Saver;
    second->rendering = true;
    second->ResetStateCache();
    ASSERT_TRUE(second->CreateDevice());
    ASSERT_NE(camera, nullptr);
    const uint32_t generator = RandomState();
    CFlight expected = second->show.flight;
    for (int i = 0; i < 181; ++i)
        expected.Advance(1.0);
    RandomSetState(generator);
    D3d9DoubleResetCounts();
    second->RenderFrame(1.0);
    Vector3 o1, d1, u1, o2, d2, u2;
    second->show.flight.GetView(o1, d1, u1);
    expected.GetView(o2, d2, u2);
    EXPECT_EQ(std::memcmp(&d1, &d2, sizeof d1), 0) << "the second run did not pre-roll its flight";
    EXPECT_EQ(D3d9DoubleDeviceCounts()->lastDrawColour, 0xFF000000u)
        << "the second run's first frame ends with opaque black";
}

// ---------------------------------------------------------------------------------------------
// What each pass of a frame draws with

constexpr DWORD kAny = 0xFFFFFFFFu;  // a state the pass does not decide (blending while it is off)

// The states one pass's draws must be made with.
struct PassStates {
    const char* pass;
    DWORD cull, zEnable, zWrite, zFunc;
    DWORD alphaBlend, srcBlend, destBlend;
    DWORD addressU0, addressV0, addressU1, addressV1;
    DWORD magFilter0, magFilter1;
    bool mesh;  // a mesh with its declaration and the pass's shaders, else FVF quads, no shaders
    D3DPRIMITIVETYPE type;
};

// clang-format off
const PassStates kSkyPass = {"sky", D3DCULL_CW, D3DZB_FALSE, FALSE, kAny, FALSE, kAny, kAny,
    D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, kAny, kAny, D3DTEXF_LINEAR, kAny, true,
    D3DPT_TRIANGLELIST};
// The streaming surface reads its normal map linearly, like the colour map.
const PassStates kSurfacePass = {"planet surface", D3DCULL_CCW, D3DZB_TRUE, TRUE, D3DCMP_LESSEQUAL,
    TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP,
    D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, D3DTEXF_LINEAR, true,
    D3DPT_TRIANGLELIST};
const PassStates kAtmospherePass = {"atmosphere", D3DCULL_CCW, D3DZB_TRUE, FALSE,
    D3DCMP_LESSEQUAL, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTADDRESS_WRAP,
    D3DTADDRESS_WRAP, kAny, kAny, kAny, kAny, true, D3DPT_TRIANGLELIST};
const PassStates kGroupAPass = {"glow group A", D3DCULL_NONE, D3DZB_FALSE, FALSE, kAny, TRUE,
    D3DBLEND_SRCALPHA, D3DBLEND_ONE, kAny, kAny, kAny, kAny, kAny, kAny, false,
    D3DPT_TRIANGLESTRIP};
const PassStates kSunDiscPass = {"glow group A, sun disc pair", D3DCULL_NONE, D3DZB_TRUE, FALSE,
    D3DCMP_GREATER, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, kAny, kAny, kAny, kAny, kAny, kAny,
    false, D3DPT_TRIANGLESTRIP};
const PassStates kGroupBPass = {"glow group B", D3DCULL_NONE, D3DZB_TRUE, FALSE, D3DCMP_LESSEQUAL,
    TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, kAny, kAny, kAny, kAny, kAny, kAny, false,
    D3DPT_TRIANGLESTRIP};
const PassStates kFlarePass = {"flare elements", D3DCULL_NONE, D3DZB_FALSE, FALSE, kAny, TRUE,
    D3DBLEND_SRCALPHA, D3DBLEND_ONE, kAny, kAny, kAny, kAny, kAny, kAny, false,
    D3DPT_TRIANGLESTRIP};
const PassStates kFadePass = {"fade quad", D3DCULL_NONE, D3DZB_FALSE, kAny, kAny, TRUE,
    D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, kAny, kAny, kAny, kAny, kAny, kAny, false,
    D3DPT_TRIANGLELIST};
// clang-format on

void ExpectState(DWORD got, DWORD want, const char* name, const std::string& where) {
    if (want != kAny) {
        EXPECT_EQ(got, want) << name << " in " << where;
    }
}

// One draw against its pass's table, its two textures and (for mesh passes) its shaders.
void ExpectDraw(const D3d9DoubleDraw& d, const PassStates& want, const void* texture0,
                const void* texture1, const void* vertexShader, const void* pixelShader,
                const std::string& where) {
    ExpectState(d.cull, want.cull, "cull", where);
    ExpectState(d.zEnable, want.zEnable, "Z enable", where);
    ExpectState(d.zWrite, want.zWrite, "Z write", where);
    ExpectState(d.zFunc, want.zFunc, "Z function", where);
    ExpectState(d.alphaBlend, want.alphaBlend, "alpha blending", where);
    ExpectState(d.srcBlend, want.srcBlend, "source blend", where);
    ExpectState(d.destBlend, want.destBlend, "destination blend", where);
    ExpectState(d.addressU[0], want.addressU0, "stage 0 U addressing", where);
    ExpectState(d.addressV[0], want.addressV0, "stage 0 V addressing", where);
    ExpectState(d.addressU[1], want.addressU1, "stage 1 U addressing", where);
    ExpectState(d.addressV[1], want.addressV1, "stage 1 V addressing", where);
    ExpectState(d.magFilter[0], want.magFilter0, "stage 0 magnification", where);
    ExpectState(d.magFilter[1], want.magFilter1, "stage 1 magnification", where);
    EXPECT_EQ(d.texture[0], texture0) << "stage 0 texture in " << where;
    EXPECT_EQ(d.texture[1], texture1) << "stage 1 texture in " << where;
    EXPECT_EQ(d.vertexShader, vertexShader) << "vertex shader in " << where;
    EXPECT_EQ(d.pixelShader, pixelShader) << "pixel shader in " << where;
    EXPECT_EQ(d.indexed, want.mesh) << where;
    if (want.mesh) {
        EXPECT_NE(d.declaration, nullptr) << where;
        EXPECT_EQ(d.fvf, 0u) << where;
    } else {
        EXPECT_EQ(d.declaration, nullptr) << where;
        EXPECT_EQ(d.fvf, static_cast<DWORD>(kQuadVertexFormat)) << where;
        EXPECT_EQ(d.primitives, 2u) << where;
    }
    EXPECT_EQ(d.type, want.type) << where;
}

IDirect3DBaseTexture9* GlowTextureOf(const CSunFlare& flare, GlowTexture texture) {
    IDirect3DTexture9* t = nullptr;
    switch (texture) {
        case GlowTexture::Halo:
            t = flare.haloTexture;
            break;
        case GlowTexture::ThickRays:
            t = flare.thickRaysTexture;
            break;
        case GlowTexture::ThinRays:
            t = flare.thinRaysTexture;
            break;
        case GlowTexture::SunDisc:
            t = flare.sunDiscTexture;
            break;
        case GlowTexture::Starburst6:
            t = flare.elementTextures[6];
            break;
        case GlowTexture::Starburst9:
            t = flare.elementTextures[9];
            break;
        case GlowTexture::Starburst14:
            t = flare.elementTextures[14];
            break;
    }
    return t;
}

// A sun angle that puts the sun clear of the planet and well inside the flare's cone for the
// camera of the last frame, or a negative number when this camera has none.
double SunAngleInView() {
    double best = -1.0;
    float bestIntensity = 5.0f;  // at least this strong, so a frame's camera move cannot undo it
    for (double angle = 0.0; angle < 6.283185307179586; angle += 0.0005) {
        const SunView view =
            ComputeSunView(static_cast<float>(angle), viewFrame.eye, viewFrame.lookAt);
        if (view.missDistance < 1.15f)
            continue;
        const float intensity = FlareIntensity(view.flareFactor, view.cosView);
        if (intensity > bestIntensity) {
            bestIntensity = intensity;
            best = angle;
        }
    }
    return best;
}

// Two frames, draw by draw: the first with the sun hidden or not as it falls and the fade-in
// quad on top, then one with the sun placed in view so that both glow groups and the flare
// draw. Every draw is checked against the table of its pass, in the order the passes must come.
TEST_F(Scene, EveryPassDrawsWithItsStatesInOrder) {
    ASSERT_TRUE(app_->CreateDevice());
    app_->SetProjection(static_cast<uint16_t>(app_->width), static_cast<uint16_t>(app_->height));
    // A show of its own, the same every run: the flight and the timeline from a fixed generator.
    RandomSetState(7919u);
    app_->show.flight = CFlight();
    InitTimeline(app_->show.timeline);
    const CSky& sky = *app_->show.sky;
    const CPlanet& planet = *app_->show.planet;
    const CSunFlare& flare = *app_->show.sunFlare;
    // Every object a pass binds exists, so a wrong binding cannot hide behind two nulls.
    for (const void* object :
         {static_cast<const void*>(sky.texture), static_cast<const void*>(planet.colourMap),
          static_cast<const void*>(planet.normalMap),
          static_cast<const void*>(planet.surfaceVertexShader),
          static_cast<const void*>(planet.flowMap),
          static_cast<const void*>(planet.flowPixelShader),
          static_cast<const void*>(planet.detailMap),
          static_cast<const void*>(planet.detailPixelShader),
          static_cast<const void*>(planet.atmosphereVertexShader),
          static_cast<const void*>(flare.haloTexture),
          static_cast<const void*>(flare.thickRaysTexture),
          static_cast<const void*>(flare.thinRaysTexture),
          static_cast<const void*>(flare.sunDiscTexture)})
        ASSERT_NE(object, nullptr);
    for (IDirect3DTexture9* texture : flare.elementTextures)
        ASSERT_NE(texture, nullptr);

    bool sawGroupA = false, sawFlare = false, sawFade = false;
    float fadeLevel = 1.0f;
    for (int frame = 1; frame <= 400 && !(sawGroupA && sawFlare && sawFade); ++frame) {
        D3d9DoubleResetCounts();
        app_->RenderFrame(1.0);
        const SunView view =
            ComputeSunView(static_cast<float>(sunAngle), viewFrame.eye, viewFrame.lookAt);
        const GlowFades fades{GlowScale(app_->show.timeline.cameraDistance), view.haloFactor,
                              view.sunVisibility, ResidualGlow(view.sunVisibility), view.spinBase};
        const float intensity = FlareIntensity(view.flareFactor, view.cosView);
        const bool groupA = view.sunVisibility > 0.0f;
        const bool elements = intensity > kFlareThreshold;
        const bool fade = frame <= 14;

        int count = 0;
        const D3d9DoubleDraw* d = D3d9DoubleDraws(&count);
        const int want = 3 + (groupA ? kGroupACount : 0) + kGroupBCount +
                         (elements ? flareElementCount : 0) + (fade ? 1 : 0);
        ASSERT_EQ(count, want) << "frame " << frame;
        const std::string at = "frame " + std::to_string(frame) + ", ";
        int i = 0;
        ExpectDraw(d[i++], kSkyPass, sky.texture, nullptr, nullptr, nullptr, at + "sky");
        // Near the planet the flowing surface gains its detail map and program.
        const bool detailed = DetailWarpAt(app_->show.timeline.cameraDistance).active;
        EXPECT_EQ(d[i].state.texture[2], planet.flowMap) << at << "surface";
        if (detailed) {
            EXPECT_EQ(d[i].state.texture[3], planet.detailMap) << at << "surface";
        }
        ExpectDraw(d[i++], kSurfacePass, planet.colourMap, planet.normalMap,
                   planet.surfaceVertexShader,
                   detailed ? planet.detailPixelShader : planet.flowPixelShader, at + "surface");
        ExpectDraw(d[i++], kAtmospherePass, nullptr, nullptr, planet.atmosphereVertexShader,
                   planet.atmospherePixelShader, at + "atmosphere");
        for (int row = 0; groupA && row < kGroupACount; ++row, ++i) {
            const std::string where = at + "A" + std::to_string(row);
            ExpectDraw(d[i], row < kGroupASunDiscFirst ? kGroupAPass : kSunDiscPass,
                       GlowTextureOf(flare, kGroupA[row].texture), nullptr, nullptr, nullptr,
                       where);
            EXPECT_EQ(d[i].colour, ResolveGlowDraw(kGroupA[row], fades).colour) << where;
        }
        for (int row = 0; row < kGroupBCount; ++row, ++i) {
            const std::string where = at + "B" + std::to_string(row);
            ExpectDraw(d[i], kGroupBPass, GlowTextureOf(flare, kGroupB[row].texture), nullptr,
                       nullptr, nullptr, where);
            EXPECT_EQ(d[i].colour, ResolveGlowDraw(kGroupB[row], fades).colour) << where;
        }
        for (int row = 0; elements && row < flareElementCount; ++row, ++i) {
            const std::string where = at + "flare element " + std::to_string(row);
            ExpectDraw(d[i], kFlarePass, flare.elementTextures[flareTable[row].slot], nullptr,
                       nullptr, nullptr, where);
            const FlareElementQuad quad = ComputeFlareElementQuad(flareTable[row], intensity,
                                                                  view.flareCentre, view.flareAxis);
            EXPECT_EQ(d[i].colour, quad.colour) << where;
        }
        if (fade) {
            ExpectDraw(d[i], kFadePass, nullptr, nullptr, nullptr, nullptr, at + "fade");
            // Opaque on the first frame, then 0.075 lighter each frame.
            EXPECT_EQ(d[i].colour, FadeColour(fadeLevel)) << at << "fade";
            fadeLevel -= 0.07500000298023224f;
            ++i;
        }
        if (HasFailure())
            return;
        sawGroupA = sawGroupA || groupA;
        sawFlare = sawFlare || elements;
        sawFade = sawFade || fade;

        // Once the fade has been seen, put the sun in view for the next frame where this
        // camera allows it (the frame moves the angle by one step first).
        if (!sawGroupA || !sawFlare) {
            const double angle = SunAngleInView();
            if (angle >= 0.0)
                sunAngle = angle + static_cast<double>(0.0012f);
        }
    }
    EXPECT_TRUE(sawGroupA) << "no frame drew glow group A";
    EXPECT_TRUE(sawFlare) << "no frame drew the flare";
    EXPECT_TRUE(sawFade);
}

// A card without anisotropic filtering gets linear filtering on the stages the planet samples.
TEST_F(Scene, LinearFilteringWhereTheCardHasNoAnisotropy) {
    card.textureFilterCaps = D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR;
    card.maxAnisotropy = 0;
    ASSERT_TRUE(app_->CreateDevice());
    app_->SetProjection(static_cast<uint16_t>(app_->width), static_cast<uint16_t>(app_->height));
    D3d9DoubleResetCounts();
    app_->RenderFrame(1.0);
    int count = 0;
    const D3d9DoubleDraw* d = D3d9DoubleDraws(&count);
    ASSERT_GE(count, 2);
    EXPECT_EQ(d[1].magFilter[1], static_cast<DWORD>(D3DTEXF_LINEAR)) << "the normal map";
    EXPECT_EQ(d[1].minFilter[1], static_cast<DWORD>(D3DTEXF_LINEAR));
}

// ---------------------------------------------------------------------------------------------
// Each pass draws with the same states whatever ran before it

// A state a pass's draws depend on, as this test sees them (its own lists, not the code's
// tables): a render state, a sampler state, a texture-stage state or the texture of a stage.
enum class Of { Render, Sampler, Stage, Texture };
struct Key {
    Of of;
    int index;  // the sampler or stage
    int type;
    const char* name;
};
using Keys = std::vector<Key>;

uintptr_t ValueOf(const D3d9DoubleState& state, const Key& key) {
    switch (key.of) {
        case Of::Render:
            return state.render[key.type];
        case Of::Sampler:
            return state.sampler[key.index][key.type];
        case Of::Stage:
            return state.stage[key.index][key.type];
        case Of::Texture:
            return reinterpret_cast<uintptr_t>(state.texture[key.index]);
    }
    return 0;
}

Keys Join(std::initializer_list<Keys> parts) {
    Keys all;
    for (const Keys& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Keys SamplerKeys(int sampler) {
    return {{Of::Sampler, sampler, D3DSAMP_ADDRESSU, "address U"},
            {Of::Sampler, sampler, D3DSAMP_ADDRESSV, "address V"},
            {Of::Sampler, sampler, D3DSAMP_MAGFILTER, "magnification"},
            {Of::Sampler, sampler, D3DSAMP_MINFILTER, "minification"},
            {Of::Sampler, sampler, D3DSAMP_MIPFILTER, "mip filter"},
            {Of::Sampler, sampler, D3DSAMP_MIPMAPLODBIAS, "LOD bias"}};
}

const Keys kCullDepthBlend = {{Of::Render, 0, D3DRS_CULLMODE, "cull"},
                              {Of::Render, 0, D3DRS_ZENABLE, "Z enable"},
                              {Of::Render, 0, D3DRS_ALPHABLENDENABLE, "alpha blending"}};
const Keys kDepthDetail = {{Of::Render, 0, D3DRS_ZWRITEENABLE, "Z write"},
                           {Of::Render, 0, D3DRS_ZFUNC, "Z function"}};
const Keys kBlendFactors = {{Of::Render, 0, D3DRS_SRCBLEND, "source blend"},
                            {Of::Render, 0, D3DRS_DESTBLEND, "destination blend"}};
const Keys kStageZeroColour = {{Of::Stage, 0, D3DTSS_COLOROP, "stage 0 colour op"},
                               {Of::Stage, 0, D3DTSS_COLORARG1, "stage 0 colour arg 1"},
                               {Of::Stage, 0, D3DTSS_COLORARG2, "stage 0 colour arg 2"}};
const Keys kStageZeroAlpha = {{Of::Stage, 0, D3DTSS_ALPHAOP, "stage 0 alpha op"},
                              {Of::Stage, 0, D3DTSS_ALPHAARG1, "stage 0 alpha arg 1"},
                              {Of::Stage, 0, D3DTSS_ALPHAARG2, "stage 0 alpha arg 2"}};
const Keys kTextures = {{Of::Texture, 0, 0, "texture 0"},
                        {Of::Texture, 1, 0, "texture 1"},
                        {Of::Texture, 2, 0, "texture 2"},
                        {Of::Texture, 3, 0, "texture 3"}};

// The passes, what each relies on, and how the test draws one alone.
enum class Step { Sky, Planet, Sun, Fade, Loading };
struct StepKeys {
    Step step;
    const char* name;
    Keys keys;
};

// The sky is opaque and ignores depth; the planet's shaders ignore the stage operations; the
// quads of the sun, the fade and the loading screen are fixed-function.
const std::vector<StepKeys>& ReliedOn() {
    static const std::vector<StepKeys> table = {
        {Step::Sky, "sky", Join({kCullDepthBlend, kStageZeroColour, SamplerKeys(0), kTextures})},
        {Step::Planet, "planet",
         Join({kCullDepthBlend, kDepthDetail, kBlendFactors, SamplerKeys(0), SamplerKeys(1),
               SamplerKeys(2), SamplerKeys(3), kTextures})},
        {Step::Sun, "sun",
         Join({kCullDepthBlend, kDepthDetail, kBlendFactors, kStageZeroColour, kStageZeroAlpha,
               SamplerKeys(0), kTextures})},
        {Step::Fade, "fade",
         Join({kCullDepthBlend, kBlendFactors, kStageZeroColour, kStageZeroAlpha, kTextures})},
        {Step::Loading, "loading screen",
         Join({kCullDepthBlend, kBlendFactors, kStageZeroColour, kStageZeroAlpha, SamplerKeys(0),
               kTextures})},
    };
    return table;
}

std::vector<D3d9DoubleDraw> DrawStep(Show& show, Step step, const FrameCamera& view) {
    D3d9DoubleResetCounts();
    switch (step) {
        case Step::Sky:
            DrawShowPass(show, ShowPass::Sky, view);
            break;
        case Step::Planet:
            DrawShowPass(show, ShowPass::Planet, view);
            break;
        case Step::Sun:
            DrawShowPass(show, ShowPass::Sun, view);
            break;
        case Step::Fade:
            show.fadeLevel = 0.5f;
            DrawShowPass(show, ShowPass::Fade, view);
            break;
        case Step::Loading:
            DrawLoadingProgress(show, 3);
            break;
    }
    int count = 0;
    const D3d9DoubleDraw* d = D3d9DoubleDraws(&count);
    return std::vector<D3d9DoubleDraw>(d, d + count);
}

// Every order of the five passes, each compared draw by draw with the same pass drawn in the
// frame's own order: what a pass relies on must not depend on what ran before it.
TEST_F(Scene, EachPassDrawsTheSameWhateverRanBeforeIt) {
    ASSERT_TRUE(app_->CreateDevice());
    app_->SetProjection(static_cast<uint16_t>(app_->width), static_cast<uint16_t>(app_->height));
    Show& show = app_->show;
    FrameCamera view;
    view.distance = 3.0f;
    view.eye = {0.9f, 0.4f, -2.83f};
    view.lookAt = {0.1f, 0.05f, 0.0f};
    view.up = {0.0f, 1.0f, 0.0f};
    view.direction = Vec3Normalize(Vector3{-view.eye.x, -view.eye.y, -view.eye.z});

    // The planet pass publishes the view frame; then the sun goes where both glow groups and
    // the flare elements draw.
    DrawStep(show, Step::Planet, view);
    const double angle = SunAngleInView();
    ASSERT_GE(angle, 0.0) << "this camera sees no sun";
    sunAngle = angle;

    std::vector<Step> order = {Step::Sky, Step::Planet, Step::Sun, Step::Fade, Step::Loading};
    std::vector<std::vector<D3d9DoubleDraw>> wanted(order.size());
    for (Step step : order)
        wanted[static_cast<size_t>(step)] = DrawStep(show, step, view);
    ASSERT_GT(wanted[static_cast<size_t>(Step::Sun)].size(), static_cast<size_t>(kGroupBCount))
        << "the sun pass drew no glow group A or flare";

    int orders = 0;
    while (std::next_permutation(order.begin(), order.end())) {
        ++orders;
        std::string sequence;
        for (Step step : order)
            sequence += std::string(ReliedOn()[static_cast<size_t>(step)].name) + " ";
        for (Step step : order) {
            const StepKeys& relied = ReliedOn()[static_cast<size_t>(step)];
            const std::vector<D3d9DoubleDraw> got = DrawStep(show, step, view);
            const std::vector<D3d9DoubleDraw>& want = wanted[static_cast<size_t>(step)];
            ASSERT_EQ(got.size(), want.size()) << relied.name << " in the order " << sequence;
            for (size_t i = 0; i < got.size(); ++i) {
                for (const Key& key : relied.keys)
                    EXPECT_EQ(ValueOf(got[i].state, key), ValueOf(want[i].state, key))
                        << relied.name << " draw " << i << ", " << key.name << " of " << key.index
                        << ", in the order " << sequence;
                EXPECT_EQ(got[i].vertexShader, want[i].vertexShader) << relied.name;
                EXPECT_EQ(got[i].pixelShader, want[i].pixelShader) << relied.name;
                EXPECT_EQ(got[i].fvf, want[i].fvf) << relied.name;
                EXPECT_EQ(got[i].declaration, want[i].declaration) << relied.name;
            }
            if (HasFailure())
                return;
        }
    }
    EXPECT_EQ(orders, 119);
}

}  // namespace
