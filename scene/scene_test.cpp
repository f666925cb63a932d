// The scene driver against the recording device double: the loading screens of the assembly,
// the first frame, the fade-in, a lost device, and no heap allocation once frames run. The
// scene's resources come from the built Quorvane.exe, opened as a data file.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/device.h"
#include "app/direct3d_runtime.h"
#include "app/orbsaver.h"
#include "app/random.h"
#include "scene/scene_objects.h"
#include "tests/d3d9_double.h"
#include "tests/program_runner.h"

// Every allocation through operator new in this process is counted, so a test can see whether
// a stretch of code allocated.
namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

D3d9DoubleConfig WorkingCard() {
    D3d9DoubleConfig config = {};
    config.capsResult = D3D_OK;
    config.pixelShaderVersion = 0xFFFF0200;
    config.hardwareCreate = D3D_OK;
    config.softwareCreate = D3D_OK;
    config.displayModeResult = D3D_OK;
    config.desktopFormat = D3DFMT_X8R8G8B8;
    return config;
}

D3d9DoubleConfig card;
IDirect3D9* WINAPI CreateDouble(UINT) { return D3d9DoubleCreate(&card); }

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
    ASSERT_NE(app_->sky, nullptr);
    ASSERT_NE(app_->planet, nullptr);
    ASSERT_NE(app_->sunFlare, nullptr);

    // The first frame pre-rolls the flight 180 times before its own step.
    // The flight draws from the shared generator; replay the same draws for the copy.
    const uint32_t generator = RandomState();
    CFlight expected = app_->flight;
    for (int i = 0; i < 181; ++i)
        expected.Advance(1.0);
    RandomSetState(generator);
    app_->SetProjection(static_cast<uint16_t>(app_->width), static_cast<uint16_t>(app_->height));
    D3d9DoubleResetCounts();
    app_->RenderFrame(1.0);
    Vector3 o1, d1, u1, o2, d2, u2;
    app_->flight.GetView(o1, d1, u1);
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
    EXPECT_LE(app_->fadeLevel, 0.0f);
    EXPECT_EQ(drawsPerFrame[15], drawsPerFrame[14] - 1);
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
    EXPECT_EQ(app_->sky, nullptr);
    EXPECT_EQ(app_->planet, nullptr);
    EXPECT_EQ(app_->sunFlare, nullptr);
    EXPECT_EQ(app_->splashTexture, nullptr);
    EXPECT_EQ(app_->barTexture, nullptr);

    OrbSaver* second = new OrbSaver();
    second->mainWindow = window_;
    second->instance = resources_;
    second->runMode = RunMode::Saver;
    second->rendering = true;
    second->ResetStateCache();
    ASSERT_TRUE(second->CreateDevice());
    ASSERT_NE(camera, nullptr);
    const uint32_t generator = RandomState();
    CFlight expected = second->flight;
    for (int i = 0; i < 181; ++i)
        expected.Advance(1.0);
    RandomSetState(generator);
    D3d9DoubleResetCounts();
    second->RenderFrame(1.0);
    Vector3 o1, d1, u1, o2, d2, u2;
    second->flight.GetView(o1, d1, u1);
    expected.GetView(o2, d2, u2);
    EXPECT_EQ(std::memcmp(&d1, &d2, sizeof d1), 0) << "the second run did not pre-roll its flight";
    EXPECT_EQ(D3d9DoubleDeviceCounts()->lastDrawColour, 0xFF000000u)
        << "the second run's first frame ends with opaque black";
}

}  // namespace
