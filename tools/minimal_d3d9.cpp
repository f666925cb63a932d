// The smallest full-screen Direct3D 9 program that ends on a key the way the show does: one
// topmost pop-up window over the whole desktop, a full-screen HAL device at the desktop's size,
// a loop that clears and presents, and on the first key down the device released, the window
// destroyed and exit code 0. tools/stress-runs.sh ends it with the same key as the show, on the
// same display, to tell how long Wine and the X server alone take from a key to the end of a
// full-screen program; the show's own time is judged against it.
//
//   minimal_d3d9.exe   ->  exit code 0 after a key; 1 no d3d9.dll, 2 no Direct3D,
//                          3 no window, 4 no device
#include <windows.h>

#include <d3d9.h>

#include <cstdio>
#include <initializer_list>

namespace {

const wchar_t kClass[] = L"MinimalDirect3D9Class";
// The stress script finds the window by this title.
const wchar_t kTitle[] = L"Minimal Direct3D 9";

bool keyPressed = false;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            keyPressed = true;
            return 0;
        case WM_SETCURSOR:
            SetCursor(nullptr);
            return TRUE;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

int Fail(const char* what, int code) {
    std::fprintf(stderr, "minimal_d3d9: %s\n", what);
    return code;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Loaded by hand, as the show loads it, so a missing runtime is an exit code, not a
    // loader error box.
    HMODULE library = LoadLibraryW(L"d3d9.dll");
    if (library == nullptr)
        return Fail("cannot load d3d9.dll", 1);
    using Create = IDirect3D9*(WINAPI*)(UINT);
    const auto create = reinterpret_cast<Create>(
        reinterpret_cast<void*>(GetProcAddress(library, "Direct3DCreate9")));
    IDirect3D9* direct3D = create != nullptr ? create(D3D_SDK_VERSION) : nullptr;
    if (direct3D == nullptr)
        return Fail("Direct3DCreate9 failed", 2);

    D3DDISPLAYMODE desktop = {};
    if (FAILED(direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop))) {
        direct3D->Release();
        return Fail("no display mode", 2);
    }

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kClass;
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(WS_EX_TOPMOST, kClass, kTitle, WS_POPUP | WS_VISIBLE, 0, 0,
                                  static_cast<int>(desktop.Width), static_cast<int>(desktop.Height),
                                  nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        direct3D->Release();
        return Fail("cannot make the window", 3);
    }
    ShowCursor(FALSE);
    SetForegroundWindow(window);
    SetFocus(window);

    // The show's full-screen parameters, without depth buffer or samples: the yardstick should
    // cost as little as a full-screen device can.
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = desktop.Width;
    parameters.BackBufferHeight = desktop.Height;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = FALSE;
    parameters.FullScreen_RefreshRateInHz = desktop.RefreshRate;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    IDirect3DDevice9* device = nullptr;
    for (DWORD processing : {static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING),
                             static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING)}) {
        D3DPRESENT_PARAMETERS tried = parameters;
        if (SUCCEEDED(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, processing,
                                             &tried, &device)))
            break;
        device = nullptr;
    }
    if (device == nullptr) {
        DestroyWindow(window);
        direct3D->Release();
        return Fail("cannot make the full-screen device", 4);
    }

    bool running = true;
    while (running && !keyPressed) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                running = false;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (!running || keyPressed)
            break;
        // A device lost to another full-screen program waits until it can be reset.
        const HRESULT state = device->TestCooperativeLevel();
        if (state == D3DERR_DEVICELOST) {
            Sleep(50);
            continue;
        }
        if (state == D3DERR_DEVICENOTRESET) {
            D3DPRESENT_PARAMETERS reset = parameters;
            if (FAILED(device->Reset(&reset)))
                Sleep(50);
            continue;
        }
        // Dark blue, not black: a picture of the display shows that it draws.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 64), 1.0f, 0);
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }

    device->Release();
    direct3D->Release();
    if (IsWindow(window))
        DestroyWindow(window);
    // Whatever the window's destruction posted is let through before the end, as a program
    // that closes properly does.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    return 0;
}
