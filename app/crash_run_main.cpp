// Test helper for crash_guard_test: a saver run whose frame faults. The run starts as the
// program's does (screen-saver flag on, crash guard armed, music unpacked from this helper's own
// resources), without a device; after a moment a timer turns drawing on with a device pointer
// into the unmapped first page, so the next pass of the frame loop calls RenderFrame and faults
// inside it (an access violation, which no C++ handler catches). The process must then end through
// the crash guard with exit code 0; coming back from Run is the failure this helper reports with 3.
//
// With the argument "flag" it only reports the system's screen-saver flag as its exit code (1 on,
// 0 off): under Wine a process reads that flag once and keeps what it read, so the test asks a
// fresh process each time.
#include <windows.h>

#include <cstdint>

#include "app/orbsaver.h"
#include "core/device_objects.h"

namespace {

constexpr UINT_PTR kFaultTimer = 1;
constexpr UINT kFaultAfterMs = 4000;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kFaultTimer) {
        KillTimer(window, kFaultTimer);
        device = reinterpret_cast<IDirect3DDevice9*>(static_cast<uintptr_t>(0x10));
        currentApp->rendering = true;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && lstrcmpA(argv[1], "flag") == 0) {
        BOOL running = FALSE;
        SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
        return running ? 1 : 0;
    }
    OrbSaver app;
    app.instance = GetModuleHandleW(nullptr);
    app.runMode = RunMode::Saver;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = app.instance;
    windowClass.lpszClassName = L"QuorvaneCrashRun";
    RegisterClassW(&windowClass);
    app.mainWindow = CreateWindowW(windowClass.lpszClassName, L"crash run", WS_POPUP, 0, 0, 8, 8,
                                   nullptr, nullptr, app.instance, nullptr);
    SetTimer(app.mainWindow, kFaultTimer, kFaultAfterMs, nullptr);
    app.Run();
    return 3;
}
