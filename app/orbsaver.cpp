#include "app/orbsaver.h"

#include <mmsystem.h>

#include <ctime>

#include "app/command_line.h"
#include "app/direct3d_runtime.h"
#include "app/frame_pacing.h"
#include "app/links.h"
#include "app/open_link.h"
#include "app/random.h"
#include "app/start_error.h"
#include "music/music.h"
#include "settings/settings_store.h"
#if defined(QUORVANE_STUB)
#include "stub/launch.h"
#endif

OrbSaver* currentApp = nullptr;
bool windowsReady = false;
bool russianUi = false;
bool exitOnMouse = false;
int32_t startError = kStartOk;
HINSTANCE programInstance = nullptr;

namespace {

constexpr wchar_t kConfigWindowTitle[] = L"Quorvane v1.0 configuration";
constexpr LANGID kRussianLanguage = 1049;
constexpr int kDiscardedDraws = 30;

}  // namespace

void BringToFront(HWND window) {
    SetForegroundWindow(window);
    ShowWindow(window, SW_SHOWDEFAULT);
    SetFocus(window);
}

// Members are built before this body runs, so the flight makes its two draws from the
// generator's unseeded state; the seeding below comes after it on purpose.
OrbSaver::OrbSaver() {
    currentApp = this;
#if !defined(QUORVANE_STUB)
    InitTimelineClock(timeline);
    sky = nullptr;
    planet = nullptr;
    sunFlare = nullptr;
#endif
    russianUi = false;

    RandomSeed(static_cast<uint32_t>(std::time(nullptr)));
    for (int i = 0; i < kDiscardedDraws; ++i) {
        RandomDraw();
    }
#if !defined(QUORVANE_STUB)
    InitTimeline(timeline);
    fadeLevel = 1.0f;
#endif

    mouseMoveCount = 0;
    parentWindow = nullptr;
    mainWindow = nullptr;
    initFailed = false;
}

OrbSaver::~OrbSaver() = default;

RunMode OrbSaver::ParseCommandLine(const wchar_t* commandLine) {
    parentWindow = nullptr;
    const ParsedCommandLine parsed = ParseCommandLineText(commandLine);
    parentWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(parsed.parentWindow));
    if (parsed.checkConfigWindow) {
        // Another copy already shows the settings: bring it up instead of opening a second one.
        HWND open = FindWindowW(nullptr, kConfigWindowTitle);
        if (open != nullptr) {
            BringToFront(open);
            TerminateProcess(GetCurrentProcess(), 0);
        }
    }
    return parsed.mode;
}

void OrbSaver::ChooseLanguage() {
    russianUi = false;
    ::russianUi = false;
    // The system's default UI language decides, not the user's own: only Russian (1049) exactly.
    if (GetSystemDefaultUILanguage() == kRussianLanguage) {
        russianUi = true;
        ::russianUi = true;
    }
}

bool OrbSaver::Initialize(HINSTANCE instanceHandle) {
    ChooseLanguage();
    exitOnMouse = GetSettingInt(kSettingsSection, kSettingExitOnMouse, 0) != 0;
    instance = instanceHandle;
    runMode = ParseCommandLine(GetCommandLineW());
    EnumerateMonitors();

    auto requireDirect3D = [] {
        if (LoadDirect3D()) {
            return;
        }
        const int answer = MessageBoxA(
            nullptr,
            "Quorvane Screensaver requires DirectX 9.0 or later. Download latest version of "
            "DirectX?",
            kErrorCaption, MB_YESNO | MB_ICONQUESTION);
        if (answer == IDYES) {
            OpenLink(kDirectXDownloadPage);
        }
        TerminateProcess(GetCurrentProcess(), 0);
    };

    switch (runMode) {
        case RunMode::Config:
            requireDirect3D();
            return true;
        case RunMode::Password:
            return true;
        case RunMode::Saver:
#if !defined(QUORVANE_STUB)
            requireDirect3D();
#endif
            break;
        case RunMode::Preview:
        case RunMode::Test:
            break;
    }
#if defined(QUORVANE_STUB)
    // The stub never fails its start on a window: a missing preview is the host's to notice.
    CreateWindows();
#else
    if (!CreateWindows()) {
        initFailed = true;
        return false;
    }
#endif
    return true;
}

void OrbSaver::Execute() {
    switch (runMode) {
        case RunMode::Config:
            if (!initFailed) {
                ShowSettingsDialog();
            }
            break;
        case RunMode::Preview:
        case RunMode::Saver:
            Run();
            break;
        case RunMode::Test:
        case RunMode::Password:
            break;
    }
}

#if defined(QUORVANE_STUB)
void OrbSaver::Run() {
    if (runMode == RunMode::Saver) {
        LaunchMainProgram();
        return;
    }
    MSG message = {};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
#else
void OrbSaver::Run() {
    if (rendering) {
        if (!CreateDevice()) {
            ShowWindow(mainWindow, SW_HIDE);
            ShowCursor(TRUE);
            MessageBoxA(mainWindow, StartErrorMessage(startError), kErrorCaption, MB_OK);
            rendering = false;
            return;
        }
        SetProjection(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    }
    if (runMode == RunMode::Saver) {
        SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);
    }
    bool musicStarted = false;
    if (runMode == RunMode::Saver && GetSettingInt(kSettingsSection, kSettingPlayMusic, 0) == 0) {
        StartMusic(static_cast<uint32_t>(GetSettingInt(kSettingsSection, kSettingVolume, 50)));
        musicStarted = true;
    }
    InitializeCriticalSection(&frameLock);

    // Whatever ends the loop (the quit message or an exception from inside a frame), the frame
    // lock is deleted and the music stopped, so the output volume is restored and the temporary
    // files are gone before the process ends.
    try {
        MSG message = {};
        if (runMode == RunMode::Preview) {
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        } else {
            uint32_t elapsed = kFirstFrameElapsedMs;
            while (message.message != WM_QUIT) {
                if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                    continue;
                }
                const uint32_t start = timeGetTime();
                const double factor = FrameFactor(elapsed);
                if (rendering) {
                    EnterCriticalSection(&frameLock);
                    RenderFrame(factor);
                    LeaveCriticalSection(&frameLock);
                }
                elapsed = ClockDifferenceMs(start, timeGetTime());
            }
        }
    } catch (...) {
    }

    DeleteCriticalSection(&frameLock);
    if (musicStarted) {
        StopMusic();
    }
}
#endif

void OrbSaver::Stop() {
    if (runMode != RunMode::Saver || shutdownBegun) {
        return;
    }
    Shutdown();
}

void OrbSaver::Shutdown() {
    shutdownBegun = true;
    ShowCursor(TRUE);
    rendering = false;
#if !defined(QUORVANE_STUB)
    if (runMode == RunMode::Saver) {
        SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
        DestroyScene();
    }
    ReleaseDevice();
#endif
    if (mainWindow != nullptr) {
        ShowWindow(mainWindow, SW_HIDE);
        Sleep(250);
        // A second full-screen window is owned by the first and goes with it.
        DestroyWindow(mainWindow);
    }
    windowsReady = false;
    PostQuitMessage(0);
}

LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!windowsReady || currentApp == nullptr) {
        return 0;
    }
    return currentApp->WindowProc(window, message, wParam, lParam);
}

INT_PTR CALLBACK StaticDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (currentApp == nullptr) {
        return FALSE;
    }
    return currentApp->SettingsDialogProc(dialog, message, wParam, lParam);
}
