// Process entry of the main program. Always ends the process with exit code 0.
#include <windows.h>

#include <new>

#include "app/orbsaver.h"
#include "app/start_error.h"

namespace {

constexpr wchar_t kSaverWindowClass[] = L"OrbSaverClass";
constexpr wchar_t kSaverWindowTitle[] = L"Quorvane Screensaver";

// The process ends here on every path, without running anything further: whatever must be
// undone (volume, temporary files, the screen-saver flag) was undone by the run itself.
[[noreturn]] void EndProcess() {
    TerminateProcess(GetCurrentProcess(), 0);
    ExitProcess(0);  // not reached; TerminateProcess of the own process does not return
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Libraries loaded by name, by this program or by the system on its behalf, come from the
    // system directory only: not from the program's folder (Downloads, for a copy) nor the
    // current one.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    programInstance = instance;

    // A full-screen run is on the screen: whatever was asked of this copy, show that run
    // instead and end quietly.
    HWND running = FindWindowW(kSaverWindowClass, kSaverWindowTitle);
    if (running != nullptr) {
        BringToFront(running);
        EndProcess();
    }

    OrbSaver* app = new (std::nothrow) OrbSaver();
    if (app == nullptr) {
        return 0;
    }
    if (!app->Initialize(instance)) {
        // A window made before the one that failed must neither stay on the screen nor close
        // the box on a key queued meanwhile.
        app->HoldForStartError();
        MessageBoxA(app->mainWindow, "Initialization failed...", kProgramCaption, MB_OK);
        return 0;
    }
    app->Execute();
    if (app->runMode == RunMode::Preview || app->runMode == RunMode::Saver ||
        app->runMode == RunMode::Test) {
        ShowCursor(TRUE);
    }
    delete app;
    EndProcess();
}
