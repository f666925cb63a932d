// Creation and release of the full-screen device and its objects (core/device_objects.h).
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

D3DPRESENT_PARAMETERS FullScreenParameters(HWND window, UINT width, UINT height,
                                           D3DMULTISAMPLE_TYPE samples) {
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = kBackBufferFormat;
    parameters.BackBufferCount = 1;
    parameters.MultiSampleType = samples;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = FALSE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = kDepthFormat;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    return parameters;
}

// The desktop's refresh rate when the adapter offers it at the back buffer's size, else 0 (the
// adapter's default). A full-screen device at another rate would switch the display's mode.
UINT DesktopRefreshRate(UINT width, UINT height) {
    D3DDISPLAYMODE desktop = {};
    if (FAILED(direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop)))
        return 0;
    std::vector<DisplayModeInfo> modes;
    const UINT count = direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode = {};
        if (SUCCEEDED(direct3D->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &mode)))
            modes.push_back(DisplayModeInfo{mode.Width, mode.Height, mode.RefreshRate});
    }
    const DisplayModeInfo current{desktop.Width, desktop.Height, desktop.RefreshRate};
    return ChooseRefreshRate(&current, width, height, modes.data(), modes.size());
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
    const bool antialiasing = AntialiasingWanted(ReadStoredSettings());
    // Both surfaces the device makes must take the samples: the back buffer and the depth buffer.
    const uint32_t samples = ChooseSampleCount(antialiasing, [](uint32_t count) {
        const auto type = static_cast<D3DMULTISAMPLE_TYPE>(count);
        return SUCCEEDED(direct3D->CheckDeviceMultiSampleType(
                   D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, kBackBufferFormat, FALSE, type, nullptr)) &&
               SUCCEEDED(direct3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                                              kDepthFormat, FALSE, type, nullptr));
    });
    D3DPRESENT_PARAMETERS parameters =
        FullScreenParameters(mainWindow, width, height, static_cast<D3DMULTISAMPLE_TYPE>(samples));
    parameters.FullScreen_RefreshRateInHz = DesktopRefreshRate(width, height);

    HRESULT hr = direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mainWindow,
                                        D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device);
    if (FAILED(hr)) {
        const UINT refreshRate = parameters.FullScreen_RefreshRateInHz;
        parameters = FullScreenParameters(mainWindow, width, height,
                                          static_cast<D3DMULTISAMPLE_TYPE>(samples));
        parameters.FullScreen_RefreshRateInHz = refreshRate;
        hr = direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mainWindow,
                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device);
    }
    if (FAILED(hr)) {
        device = nullptr;
        startError = kStartNoDevice;
        return false;
    }
    deviceCreated = true;
    if (matrixStack == nullptr)
        matrixStack = new (std::nothrow) MatrixStack();
    if (matrixStack == nullptr)
        return false;
    if (!BuildScene()) {
        startError = kStartSceneFailed;
        return false;
    }
    return true;
}

void OrbSaver::ReleaseDevice() {
    if (device != nullptr) {
        device->EvictManagedResources();
        // Hand the screen back in the desktop's own format before letting go of the device.
        D3DDISPLAYMODE desktop = {};
        if (direct3D != nullptr &&
            SUCCEEDED(direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop))) {
            D3DPRESENT_PARAMETERS windowed = {};
            windowed.BackBufferFormat = desktop.Format;
            windowed.BackBufferCount = 1;
            windowed.SwapEffect = D3DSWAPEFFECT_DISCARD;
            windowed.Windowed = TRUE;
            windowed.EnableAutoDepthStencil = TRUE;
            windowed.AutoDepthStencilFormat = D3DFMT_D16;
            device->Reset(&windowed);
        }
        ReleaseAndNull(device);
    }
    ReleaseAndNull(direct3D);
    // Once a device has existed the runtime stays loaded until the process ends, which it does
    // right after: its worker threads and the window procedure it put on the device window can
    // outlive the release (Wine's do), and unloading their code under them crashes the process.
    if (!deviceCreated)
        UnloadDirect3D();
}
