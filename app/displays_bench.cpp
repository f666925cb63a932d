// Frame time of the show on one, two, three... displays against the pixels drawn, for the show on
// every display. The program's own windows, devices and shows are made as a saver run makes them
// ("AllDisplays" must be set in the store); then every display draws from one fixed camera, so
// the pictures differ only in size and shape, and FRAMES frames are timed on each display alone,
// then on the first display, the first two, and so on. Prints the median time of a frame (every
// display drawn and presented) for each, with the pixels drawn and, for several displays, the
// ratio to the sum of their frames alone. A measuring tool, run by hand under Wine
// beside the built program on a desktop of several displays (tools/bench-displays.sh):
//
//   displays_bench.exe [FRAMES]
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/direct3d_runtime.h"
#include "app/orbsaver.h"
#include "core/scene_objects.h"
#include "tests/program_runner.h"

namespace {

double Milliseconds() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A display that draws: its show and the objects to bind for it.
struct Drawing {
    Show* show;
    DisplayBinding* objects;  // null for the main display, whose objects stay bound
    uint64_t pixels;
};

void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

// The camera 2.4 radii out, 30 degrees round and 10 above the equator, aimed at the centre; the
// sun at 150 degrees.
FrameCamera FixedView() {
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    const double yaw = 30.0 * kDegree;
    const double pitch = 10.0 * kDegree;
    FrameCamera view;
    view.distance = 2.4f;
    view.eye = Vector3{static_cast<float>(2.4 * std::cos(pitch) * std::sin(yaw)),
                       static_cast<float>(2.4 * std::sin(pitch)),
                       static_cast<float>(2.4 * std::cos(pitch) * std::cos(yaw))};
    view.lookAt = Vector3{0.0f, 0.0f, 0.0f};
    view.direction = Vec3Normalize(Vector3{-view.eye.x, -view.eye.y, -view.eye.z});
    view.up = Vector3{0.0f, 1.0f, 0.0f};
    sunAngle = 150.0 * kDegree;
    return view;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
    OrbSaver app;
    app.instance = LoadLibraryExW(quorvane_test::ProgramPath().c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    app.runMode = RunMode::Saver;
    if (app.instance == nullptr || !LoadDirect3D()) {
        std::printf("no Quorvane.exe beside this program or no Direct3D 9\n");
        return 1;
    }
    app.EnumerateMonitors();
    if (!app.CreateWindows() || !app.CreateDevice()) {
        std::printf("could not make the windows, the devices or the scenes\n");
        return 1;
    }
    std::vector<Drawing> drawing;
    if (device != nullptr)
        drawing.push_back(Drawing{&app.show, nullptr, uint64_t{app.width} * app.height});
    for (uint32_t i = 0; i < app.extraDisplayCount; ++i) {
        ExtraDisplay& extra = app.extraDisplays[i];
        if (extra.show != nullptr && extra.objects.device != nullptr)
            drawing.push_back(
                Drawing{extra.show.get(), &extra.objects, uint64_t{extra.width} * extra.height});
    }
    std::printf("%zu displays draw\n", drawing.size());

    const FrameCamera view = FixedView();
    auto drawOn = [&view](Drawing& display) {
        display.show->fadeLevel = 0.0f;
        if (display.objects == nullptr) {
            DrawShowFrom(*display.show, view, true);
            return;
        }
        ScopedDisplayBinding bound(*display.objects);
        DrawShowFrom(*display.show, view, true);
    };
    // The median time of a frame drawn on the displays first..last.
    auto medianFrame = [&](size_t first, size_t last) {
        std::vector<double> times;
        for (int frame = 0; frame < frames + 2; ++frame) {
            const double start = Milliseconds();
            for (size_t d = first; d <= last; ++d)
                drawOn(drawing[d]);
            PumpMessages();
            if (frame >= 2)  // the first two fill the presentation queues
                times.push_back(Milliseconds() - start);
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    // Each display alone first: what its own picture costs (a display of another shape shows
    // more or less of the planet, which costs more than the sky), so that the frames on several
    // displays can be held against the sum of their pictures' costs, not only their pixels.
    std::vector<double> alone;
    for (size_t d = 0; d < drawing.size(); ++d) {
        alone.push_back(medianFrame(d, d));
        std::printf("display %zu alone pixels %llu median frame %.1f ms\n", d + 1,
                    static_cast<unsigned long long>(drawing[d].pixels), alone.back());
        std::fflush(stdout);
    }
    uint64_t pixels = 0;
    double sum = 0.0;
    for (size_t count = 1; count <= drawing.size(); ++count) {
        pixels += drawing[count - 1].pixels;
        sum += alone[count - 1];
        const double together = medianFrame(0, count - 1);
        std::printf(
            "displays %zu pixels %llu median frame %.1f ms (%.1f ms per million pixels), "
            "%.2f x the sum of their frames alone\n",
            count, static_cast<unsigned long long>(pixels), together,
            together * 1e6 / static_cast<double>(pixels), together / sum);
        std::fflush(stdout);
    }
    app.DestroyScene();
    app.ReleaseDevice();
    return 0;
}
