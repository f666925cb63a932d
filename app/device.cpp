// Creation and release of the full-screen devices and their objects (core/device_objects.h): the
// main display's, and with "Show on every display" one more for each further display.
//
// Several full-screen devices keep Direct3D 9's rules for several monitors: one Direct3D object;
// each device on its own adapter; all of them with the one focus window, the main window, which is
// the main device's device window too, while every further device draws into its own window, the
// one on its display.
#include "app/device.h"

#include <new>
#include <vector>

#include "app/device_choice.h"
#include "app/direct3d_runtime.h"
#include "app/links.h"
#include "app/open_link.h"
#include "app/orbsaver.h"
#include "app/start_error.h"
#include "gfx/release.h"
#include "settings/settings_store.h"

namespace {

constexpr UINT kSdkVersion = 32;  // D3D_SDK_VERSION of the runtime the program was made for
constexpr D3DFORMAT kBackBufferFormat = D3DFMT_X8R8G8B8;
constexpr D3DFORMAT kDepthFormat = D3DFMT_D16;
static_assert(kDeviceNotAvailable == static_cast<int32_t>(D3DERR_NOTAVAILABLE),
              "the start error's rule knows the runtime's code");

// Set by the first successful device creation; see ReleaseDevice.
bool deviceCreated = false;

// The card cannot run the planet's shaders: say so, point to the FAQ and leave at once.
[[noreturn]] void RefuseOldShaders(OrbSaver& app) {
    // Every window hidden and deaf to input while the box is up (the mouse-movement rule stands
    // down on this code as well).
    app.HoldForStartError();
    startError = kStartNoDirect3D;
    MessageBoxA(nullptr, kOldShaderWarning, kOldShaderCaption, MB_OK);
    OpenLink(kFaqPage);
    Sleep(250);
    TerminateProcess(GetCurrentProcess(), 0);
    ExitProcess(0);  // not reached: TerminateProcess does not return for the own process
}

D3DPRESENT_PARAMETERS FullScreenParameters(HWND window, const WindowDevice& planned,
                                           uint32_t samples) {
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = planned.width;
    parameters.BackBufferHeight = planned.height;
    parameters.BackBufferFormat = kBackBufferFormat;
    parameters.BackBufferCount = 1;
    parameters.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(samples);
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = FALSE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = kDepthFormat;
    parameters.FullScreen_RefreshRateInHz = planned.refreshRate;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    return parameters;
}

// Samples per pixel for a full-screen device on `adapter`: both surfaces the device makes must
// take them, the back buffer and the depth buffer.
uint32_t SampleCountFor(UINT adapter, bool antialiasing) {
    return ChooseSampleCount(antialiasing, [adapter](uint32_t count) {
        const auto type = static_cast<D3DMULTISAMPLE_TYPE>(count);
        return SUCCEEDED(direct3D->CheckDeviceMultiSampleType(
                   adapter, D3DDEVTYPE_HAL, kBackBufferFormat, FALSE, type, nullptr)) &&
               SUCCEEDED(direct3D->CheckDeviceMultiSampleType(adapter, D3DDEVTYPE_HAL, kDepthFormat,
                                                              FALSE, type, nullptr));
    });
}

// An adapter's desktop mode and the modes it offers in the back buffer's format; the modes are
// asked for only when the desktop mode could be read (without it no rate is chosen).
struct AdapterModes {
    AdapterOutput output;
    std::vector<DisplayModeInfo> modes;
};

void ReadAdapterModes(UINT adapter, AdapterModes* read) {
    D3DDISPLAYMODE desktop = {};
    if (FAILED(direct3D->GetAdapterDisplayMode(adapter, &desktop)))
        return;
    read->output.desktop = DisplayModeInfo{desktop.Width, desktop.Height, desktop.RefreshRate};
    const UINT count = direct3D->GetAdapterModeCount(adapter, kBackBufferFormat);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode = {};
        if (SUCCEEDED(direct3D->EnumAdapterModes(adapter, kBackBufferFormat, i, &mode)))
            read->modes.push_back(DisplayModeInfo{mode.Width, mode.Height, mode.RefreshRate});
    }
    read->output.modes = read->modes.data();
    read->output.modeCount = read->modes.size();
}

// The adapters the plan may use: the default adapter alone for the show on the main display;
// every adapter, each matched to the display record of its monitor, for the show on every one.
std::vector<AdapterModes> ReadAdapters(const OrbSaver& app, bool everyDisplay) {
    const UINT count = everyDisplay ? direct3D->GetAdapterCount() : 1;
    std::vector<AdapterModes> adapters(count > 0 ? count : 1);
    for (UINT a = 0; a < adapters.size(); ++a) {
        ReadAdapterModes(a, &adapters[a]);
        if (!everyDisplay)
            continue;
        const HMONITOR monitor = direct3D->GetAdapterMonitor(a);
        for (uint32_t d = 0; d < app.monitorCount && monitor != nullptr; ++d) {
            if (app.monitors[d].monitor == monitor)
                adapters[a].output.displayIndex = d;
        }
    }
    return adapters;
}

// The saver windows as planned; a single window of the primary's size when none were (a device
// made for a window of the caller's own, as tools and tests do).
SaverWindowPlan WindowsForDevices(const OrbSaver& app) {
    if (app.windowPlan.count > 0)
        return app.windowPlan;
    SaverWindowPlan single;
    single.count = 1;
    single.rects[0] =
        ScreenRect{0, 0, static_cast<int32_t>(app.width), static_cast<int32_t>(app.height)};
    single.displayIndex[0] = kNoDisplayRecord;
    return single;
}

// A full-screen device on `adapter` drawing into `window`, with `focus` as the focus window:
// hardware vertex processing first, then software; when both fail with multisampling, both again
// without it, so a display too large for the card's memory with samples still gets its picture.
HRESULT CreateFullScreenDevice(UINT adapter, HWND focus, HWND window, const WindowDevice& planned,
                               uint32_t* samples, IDirect3DDevice9** created) {
    HRESULT hr = E_FAIL;
    const uint32_t sampleChoices[2] = {*samples, 0};
    const int choices = *samples != 0 ? 2 : 1;
    for (int choice = 0; choice < choices; ++choice) {
        for (DWORD processing : {static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING),
                                 static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING)}) {
            // Made afresh for every try: a failed creation may have changed them.
            D3DPRESENT_PARAMETERS parameters =
                FullScreenParameters(window, planned, sampleChoices[choice]);
            hr = direct3D->CreateDevice(adapter, D3DDEVTYPE_HAL, focus, processing, &parameters,
                                        created);
            if (SUCCEEDED(hr)) {
                *samples = sampleChoices[choice];
                return hr;
            }
        }
    }
    *created = nullptr;
    return hr;
}

// The further displays' devices, in the plan's order; `made[i]` tells for window i. A display
// whose card cannot run the planet's shaders, or whose device cannot be made, stays black.
void CreateExtraDevices(OrbSaver& app, const SaverDevicePlan& plan, bool antialiasing, bool* made) {
    app.extraDisplayCount = 0;
    for (size_t i = 1; i < plan.count; ++i) {
        const WindowDevice& planned = plan.windows[i];
        HWND window = app.planWindows[i];
        if (!planned.drawsShow || window == nullptr)
            continue;
        D3DCAPS9 caps = {};
        if (FAILED(direct3D->GetDeviceCaps(planned.adapter, D3DDEVTYPE_HAL, &caps)) ||
            PixelShadersTooOld(caps.PixelShaderVersion))
            continue;
        ExtraDisplay& extra = app.extraDisplays[app.extraDisplayCount];
        extra = ExtraDisplay{};
        extra.samples = SampleCountFor(planned.adapter, antialiasing);
        if (FAILED(CreateFullScreenDevice(planned.adapter, app.mainWindow, window, planned,
                                          &extra.samples, &extra.objects.device)))
            continue;
        extra.window = window;
        extra.adapter = planned.adapter;
        extra.planIndex = i;
        extra.width = planned.width;
        extra.height = planned.height;
        extra.refreshRate = planned.refreshRate;
        made[i] = true;
        ++app.extraDisplayCount;
    }
}

// Makes whole again, by Reset with what it was made with, every device made before the last one
// (see DevicesToReset); a device that cannot be reset goes, and its display stays black.
void ResetEarlierDevices(OrbSaver& app, const SaverDevicePlan& plan, uint32_t mainSamples,
                         bool* made) {
    bool reset[kMaxSaverWindows] = {};
    DevicesToReset(plan, made, reset);
    if (reset[0]) {
        D3DPRESENT_PARAMETERS parameters =
            FullScreenParameters(app.mainWindow, plan.windows[0], mainSamples);
        if (FAILED(device->Reset(&parameters))) {
            ReleaseAndNull(device);
            made[0] = false;
        }
    }
    for (uint32_t i = 0; i < app.extraDisplayCount; ++i) {
        ExtraDisplay& extra = app.extraDisplays[i];
        if (!reset[extra.planIndex] || extra.objects.device == nullptr)
            continue;
        WindowDevice planned;
        planned.width = extra.width;
        planned.height = extra.height;
        planned.refreshRate = extra.refreshRate;
        D3DPRESENT_PARAMETERS parameters =
            FullScreenParameters(extra.window, planned, extra.samples);
        if (FAILED(extra.objects.device->Reset(&parameters))) {
            app.ReleaseExtraDevice(i);
            made[extra.planIndex] = false;
        }
    }
}

// Hands the screen back in the desktop's own format, then lets the device go.
void ReleaseFullScreenDevice(IDirect3DDevice9*& released, UINT adapter) {
    if (released == nullptr)
        return;
    released->EvictManagedResources();
    D3DDISPLAYMODE desktop = {};
    if (direct3D != nullptr && SUCCEEDED(direct3D->GetAdapterDisplayMode(adapter, &desktop))) {
        D3DPRESENT_PARAMETERS windowed = {};
        windowed.BackBufferFormat = desktop.Format;
        windowed.BackBufferCount = 1;
        windowed.SwapEffect = D3DSWAPEFFECT_DISCARD;
        windowed.Windowed = TRUE;
        windowed.EnableAutoDepthStencil = TRUE;
        windowed.AutoDepthStencilFormat = kDepthFormat;
        released->Reset(&windowed);
    }
    ReleaseAndNull(released);
}

}  // namespace

bool OrbSaver::CreateDevice() {
    direct3D = direct3DCreate9 != nullptr ? direct3DCreate9(kSdkVersion) : nullptr;
    if (direct3D == nullptr) {
        startError = kStartNoDirect3D;
        return false;
    }
    D3DCAPS9 caps = {};
    if (SUCCEEDED(direct3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps)) &&
        PixelShadersTooOld(caps.PixelShaderVersion))
        RefuseOldShaders(*this);

    width = static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN));
    height = static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN));
    const StoredSettings settings = ReadStoredSettings();
    const bool antialiasing = AntialiasingWanted(settings);
    const bool everyDisplay = AllDisplaysWanted(settings);
    uint32_t mainSamples = SampleCountFor(D3DADAPTER_DEFAULT, antialiasing);

    const std::vector<AdapterModes> adapters = ReadAdapters(*this, everyDisplay);
    std::vector<AdapterOutput> outputs;
    for (const AdapterModes& adapter : adapters)
        outputs.push_back(adapter.output);
    const SaverDevicePlan plan =
        PlanSaverDevices(WindowsForDevices(*this), outputs.data(), outputs.size(), everyDisplay);

    bool made[kMaxSaverWindows] = {};
    HRESULT mainResult = E_FAIL;
    if (plan.count > 0 && plan.windows[0].drawsShow) {
        mainResult = CreateFullScreenDevice(D3DADAPTER_DEFAULT, mainWindow, mainWindow,
                                            plan.windows[0], &mainSamples, &device);
        made[0] = SUCCEEDED(mainResult);
    }
    CreateExtraDevices(*this, plan, antialiasing, made);
    // Before anything is made on them: each further device took the earlier ones' surfaces.
    ResetEarlierDevices(*this, plan, mainSamples, made);
    if (!SettleSaverDevices(plan, made).started) {
        device = nullptr;
        startError = DeviceStartError(static_cast<int32_t>(mainResult));
        return false;
    }
    deviceCreated = true;
    if (matrixStack == nullptr)
        matrixStack = new (std::nothrow) MatrixStack();
    if (matrixStack == nullptr)
        return false;
    if (device != nullptr && !BuildScene()) {
        startError = kStartSceneFailed;
        return false;
    }
    BuildExtraShows();
    return true;
}

void OrbSaver::ReleaseExtraDevice(uint32_t index) {
    ReleaseFullScreenDevice(extraDisplays[index].objects.device, extraDisplays[index].adapter);
}

void OrbSaver::ReleaseExtraDevices() {
    for (uint32_t i = 0; i < extraDisplayCount; ++i)
        ReleaseExtraDevice(i);
    extraDisplayCount = 0;
}

void OrbSaver::ReleaseDevice() {
    // The further devices first: the main device's window is their focus window.
    ReleaseExtraDevices();
    ReleaseFullScreenDevice(device, D3DADAPTER_DEFAULT);
    ReleaseAndNull(direct3D);
    // Once a device has existed the runtime stays loaded until the process ends, which it does
    // right after: its worker threads and the window procedure it put on the device window can
    // outlive the release (Wine's do), and unloading their code under them crashes the process.
    if (!deviceCreated)
        UnloadDirect3D();
}
