// Times the frame routine with the recording device double, whose calls do next to nothing, so
// what is measured is the project's own code per frame: the timeline, the flight, the camera,
// the state cache, the planet's constants and the sun and flare arithmetic. Prints microseconds
// per frame and the device calls a frame makes. Run it under Wine next to the built program
// (it takes the scene's resources from Quorvane.exe):  scene_frame_bench.exe [frames]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "app/direct3d_runtime.h"
#include "app/orbsaver.h"
#include "core/device_objects.h"
#include "tests/d3d9_double.h"
#include "tests/program_runner.h"

namespace {

D3d9DoubleConfig card;
IDirect3D9* WINAPI CreateDouble(UINT) {
    return D3d9DoubleCreate(&card);
}

double Seconds() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 20000;
    card.capsResult = D3D_OK;
    card.pixelShaderVersion = 0xFFFF0200;
    card.hardwareCreate = D3D_OK;
    card.displayModeResult = D3D_OK;
    card.desktopFormat = D3DFMT_X8R8G8B8;
    direct3DCreate9 = CreateDouble;

    OrbSaver app;
    app.mainWindow = CreateWindowW(L"STATIC", L"bench", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
    app.instance = LoadLibraryExW(quorvane_test::ProgramPath().c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    app.runMode = RunMode::Saver;
    app.rendering = true;
    app.ResetStateCache();
    if (app.instance == nullptr || !app.CreateDevice()) {
        std::printf("could not build the scene\n");
        return 1;
    }
    app.SetProjection(static_cast<uint16_t>(app.width), static_cast<uint16_t>(app.height));
    for (int i = 0; i < 20; ++i)  // past the first frame and the fade-in
        app.RenderFrame(1.0);

    D3d9DoubleResetCounts();
    FILETIME created, ended, kernelStart, userStart, kernelEnd, userEnd;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernelStart, &userStart);
    const double start = Seconds();
    for (int i = 0; i < frames; ++i)
        app.RenderFrame(1.0);
    const double wall = Seconds() - start;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernelEnd, &userEnd);
    auto ticks = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    const double cpu =
        (ticks(userEnd) - ticks(userStart) + ticks(kernelEnd) - ticks(kernelStart)) * 1e-7;

    const D3d9DoubleCounts& c = *D3d9DoubleDeviceCounts();
    const double perFrame = 1.0 / frames;
    std::printf("%d frames: %.2f us wall, %.2f us CPU per frame\n", frames, wall * 1e6 * perFrame,
                cpu * 1e6 * perFrame);
    std::printf(
        "device calls per frame: %.1f render states, %.1f sampler states, %.1f stage "
        "states, %.1f transforms, %.1f textures, %.1f draws, %.1f other (unmodelled)\n",
        c.renderStates * perFrame, c.samplerStates * perFrame, c.stageStates * perFrame,
        c.transforms * perFrame, c.textures * perFrame, c.draws * perFrame,
        c.unexpected * perFrame);
    return 0;
}
