// One frame of the show drawn from a camera placed by hand, read back from the back buffer and
// written as a 24-bit BMP: for looking at the planet at a chosen distance, aim and sun angle at
// any size (the nearest pass at 1920 x 1080 and at 3840 x 2160, say), with the scene driver, the
// planet, the sky and the flare exactly as the show draws them. Run under Wine (or on Windows)
// beside the built Quorvane.exe, whose resources it loads:
//
//   planet_frame.exe WIDTH HEIGHT DISTANCE YAW PITCH SUN OUT.bmp [AIM_X AIM_Y [TIME [COUNT STEP]]]
//
// The camera sits DISTANCE planet radii from the centre, YAW degrees round the y axis from +z
// and PITCH degrees above the equator, looking at (AIM_X, AIM_Y, 0) (default the centre) with y
// up; SUN is the sun's angle in degrees. TIME pins the surface's flow to that many seconds of
// show time (the sun and the cloud layers stay where SUN puts them); "still" draws the surface
// without its flow, as a card without the flow map would. With COUNT and STEP, COUNT frames are
// drawn at TIME, TIME + STEP, ... into OUT-000.bmp, OUT-001.bmp, ... (OUT without its ".bmp"),
// and the median time of a frame (drawn and read back) is printed. The fade-in is skipped. Exit
// status 0 when every file was written, 1 otherwise (with a message on stderr).
#include <windows.h>

#include <d3d9.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/device_objects.h"
#include "core/scene_objects.h"
#include "gfx/com_ptr.h"
#include "gfx/matrix.h"
#include "gfx/release.h"
#include "planet/planet.h"
#include "scene/show.h"

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

int Fail(const char* what) {
    std::fprintf(stderr, "planet_frame: %s\n", what);
    return 1;
}

std::wstring BesideThisProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path);
    return text.substr(0, text.find_last_of(L"\\/") + 1) + name;
}

// The back buffer as a bottom-up 24-bit BMP.
bool WriteBackBuffer(const char* path, UINT width, UINT height) {
    ComPtr<IDirect3DSurface9> back, copy;
    bool written = false;
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Put())) &&
        SUCCEEDED(device->CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8,
                                                      D3DPOOL_SYSTEMMEM, copy.Put(), nullptr)) &&
        SUCCEEDED(device->GetRenderTargetData(back.Get(), copy.Get()))) {
        D3DLOCKED_RECT locked = {};
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            const uint32_t rowBytes = (width * 3 + 3) & ~3u;
            std::vector<uint8_t> file(54 + size_t{rowBytes} * height, 0);
            auto put32 = [&](size_t at, uint32_t v) {
                for (int k = 0; k < 4; ++k)
                    file[at + k] = static_cast<uint8_t>(v >> (8 * k));
            };
            file[0] = 'B', file[1] = 'M';
            put32(2, static_cast<uint32_t>(file.size()));
            put32(10, 54);
            put32(14, 40);
            put32(18, width);
            put32(22, height);
            file[26] = 1, file[28] = 24;
            for (UINT y = 0; y < height; ++y) {
                const auto* in = static_cast<const uint8_t*>(locked.pBits) +
                                 size_t(height - 1 - y) * locked.Pitch;
                uint8_t* out = &file[54 + size_t{rowBytes} * y];
                for (UINT x = 0; x < width; ++x)
                    for (int c = 0; c < 3; ++c)
                        out[x * 3 + c] = in[x * 4 + c];  // B, G, R
            }
            copy->UnlockRect();
            std::ofstream stream(path, std::ios::binary);
            written = static_cast<bool>(
                stream.write(reinterpret_cast<const char*>(file.data()), file.size()));
        }
    }
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8 && argc != 10 && argc != 11 && argc != 13)
        return Fail(
            "usage: planet_frame WIDTH HEIGHT DISTANCE YAW PITCH SUN OUT.bmp "
            "[AIM_X AIM_Y [TIME [COUNT STEP]]]");
    const UINT width = static_cast<UINT>(std::strtoul(argv[1], nullptr, 10));
    const UINT height = static_cast<UINT>(std::strtoul(argv[2], nullptr, 10));
    const float distance = std::strtof(argv[3], nullptr);
    const double yaw = std::strtod(argv[4], nullptr) * kDegree;
    const double pitch = std::strtod(argv[5], nullptr) * kDegree;
    const double sun = std::strtod(argv[6], nullptr) * kDegree;
    const float aimX = argc >= 10 ? std::strtof(argv[8], nullptr) : 0.0f;
    const float aimY = argc >= 10 ? std::strtof(argv[9], nullptr) : 0.0f;
    const bool pinned = argc >= 11;
    const bool still = pinned && std::string(argv[10]) == "still";
    const double time = pinned && !still ? std::strtod(argv[10], nullptr) : 0.0;
    const long count = argc == 13 ? std::strtol(argv[11], nullptr, 10) : 1;
    const double step = argc == 13 ? std::strtod(argv[12], nullptr) : 0.0;
    if (count < 1 || count > 10000)
        return Fail("COUNT must be 1..10000");
    if (width < 16 || height < 16 || width > 8192 || height > 8192 || !(distance > 1.05f))
        return Fail("WIDTH and HEIGHT must be 16..8192 and DISTANCE above 1.05");

    HMODULE resources = LoadLibraryExW(BesideThisProgram(L"Quorvane.exe").c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (resources == nullptr)
        return Fail("cannot open Quorvane.exe beside this program");
    HWND window = CreateWindowW(L"STATIC", L"planet_frame", WS_POPUP, 0, 0, 64, 64, nullptr,
                                nullptr, nullptr, nullptr);
    direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (window == nullptr || direct3D == nullptr)
        return Fail("no window or no Direct3D 9");
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    if (FAILED(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device)))
        return Fail("cannot create the device");
    matrixStack = new MatrixStack();

    Show show;
    show.fadeLevel = 0.0f;
    show.stateCache.Reset();
    if (!BuildShow(show, resources, width, height))
        return Fail("cannot build the scene");

    FrameCamera view;
    view.distance = distance;
    view.eye = Vector3{static_cast<float>(distance * std::cos(pitch) * std::sin(yaw)),
                       static_cast<float>(distance * std::sin(pitch)),
                       static_cast<float>(distance * std::cos(pitch) * std::cos(yaw))};
    view.lookAt = Vector3{aimX, aimY, 0.0f};
    view.direction = Vec3Normalize(Vector3{-view.eye.x, -view.eye.y, -view.eye.z});
    view.up = Vector3{0.0f, 1.0f, 0.0f};
    if (still && show.planet != nullptr)
        ReleaseAndNull(show.planet->flowMap);
    bool written = true;
    std::vector<double> milliseconds;
    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    for (long k = 0; k < count && written; ++k) {
        sunAngle = sun;
        if (pinned && show.planet != nullptr)
            show.planet->flowClock.Pin(time + static_cast<double>(k) * step);
        QueryPerformanceCounter(&begin);
        DrawShowFrom(show, view, false);
        std::string path = argv[7];
        if (count > 1) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "-%03ld.bmp", k);
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".bmp") == 0)
                path.resize(path.size() - 4);
            path += suffix;
        }
        written = WriteBackBuffer(path.c_str(), width, height);
        QueryPerformanceCounter(&end);
        milliseconds.push_back(1000.0 * static_cast<double>(end.QuadPart - begin.QuadPart) /
                               static_cast<double>(frequency.QuadPart));
    }
    if (count > 1) {
        std::sort(milliseconds.begin(), milliseconds.end());
        std::printf("planet_frame: median frame %.1f ms over %ld frames\n",
                    milliseconds[milliseconds.size() / 2], count);
    }
    DestroyShow(show);
    ReleaseAndNull(device);
    ReleaseAndNull(direct3D);
    return written ? 0 : Fail("cannot read the back buffer or write the file");
}
