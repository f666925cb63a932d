#include "app/orbsaver.h"

#include <mmsystem.h>

#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>

#include "app/command_line.h"
#include "app/crash_guard.h"
#include "app/direct3d_runtime.h"
#include "app/frame_pacing.h"
#include "app/links.h"
#include "app/open_link.h"
#include "app/program_name.h"
#include "app/start_error.h"
#include "core/random.h"
#include "music/music.h"
#include "settings/settings_store.h"
#if defined(QUORVANE_STUB)
#include "stub/launch.h"
#else
#include "app/launcher.h"
#endif

OrbSaver* currentApp = nullptr;
bool windowsReady = false;
bool exitOnMouse = false;
int32_t startError = kStartOk;
HINSTANCE programInstance = nullptr;

namespace {

// The settings dialog as this program shows it (both templates carry this caption), and the
// title another copy's settings window was once known by, still honoured.
constexpr wchar_t kDialogClass[] = L"#32770";
constexpr wchar_t kDialogCaption[] = L"Quorvane v1.0";
constexpr wchar_t kConfigWindowTitle[] = L"Quorvane v1.0 configuration";
constexpr LANGID kRussianLanguage = 1049;
constexpr int kDiscardedDraws = 30;

// The full path of the program a process runs; empty when it cannot be read.
std::wstring ProcessProgramPath(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr)
        return std::wstring();
    wchar_t path[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    const bool read = QueryFullProcessImageNameW(process, 0, path, &length) != 0;
    CloseHandle(process);
    return read ? std::wstring(path, length) : std::wstring();
}

struct DialogSearch {
    std::wstring ownProgram;
    DWORD ownProcess;
    HWND found;
};

BOOL CALLBACK MatchSettingsDialog(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<DialogSearch*>(param);
    wchar_t text[64] = {};
    if (GetClassNameW(window, text, 64) == 0 || wcscmp(text, kDialogClass) != 0)
        return TRUE;
    if (GetWindowTextW(window, text, 64) == 0 || wcscmp(text, kDialogCaption) != 0)
        return TRUE;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->ownProcess ||
        !IsSameProgram(search->ownProgram.c_str(), ProcessProgramPath(owner).c_str()))
        return TRUE;
    search->found = window;
    return FALSE;
}

// The settings dialog of another copy of this program (main program or stub), if one is open.
HWND FindOpenSettingsDialog() {
    wchar_t own[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return FindWindowW(nullptr, kConfigWindowTitle);
    DialogSearch search{own, GetCurrentProcessId(), nullptr};
    EnumWindows(MatchSettingsDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr)
        return search.found;
    return FindWindowW(nullptr, kConfigWindowTitle);
}

}  // namespace

namespace {

uint64_t CounterTicks() {
    LARGE_INTEGER now = {};
    QueryPerformanceCounter(&now);
    return static_cast<uint64_t>(now.QuadPart);
}

}  // namespace

LoopClock PerformanceCounterClock() {
    LARGE_INTEGER frequency = {};
    QueryPerformanceFrequency(&frequency);
    return LoopClock{CounterTicks, static_cast<uint64_t>(frequency.QuadPart)};
}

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
    InitTimelineClock(show.timeline);
#endif
    russianUi = false;

    RandomSeed(static_cast<uint32_t>(std::time(nullptr)));
    for (int i = 0; i < kDiscardedDraws; ++i) {
        RandomDraw();
    }
#if !defined(QUORVANE_STUB)
    InitTimeline(show.timeline);
    show.fadeLevel = 1.0f;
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
        HWND open = FindOpenSettingsDialog();
        if (open != nullptr) {
            BringToFront(open);
            TerminateProcess(GetCurrentProcess(), 0);
        }
    }
    return parsed.mode;
}

void OrbSaver::ChooseLanguage() {
    russianUi = false;
    // The system's default UI language decides, not the user's own: only Russian (1049) exactly.
    if (GetSystemDefaultUILanguage() == kRussianLanguage) {
        russianUi = true;
    }
}

bool OrbSaver::Initialize(HINSTANCE instanceHandle) {
    ChooseLanguage();
    exitOnMouse = ExitOnMouseWanted(ReadStoredSettings());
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
            // Without a host window there is nothing to paint into, and nothing would ever end
            // the run: the settings box starts a preview on every change of selection, so a
            // stale or missing handle must not leave a process behind.
            if (parentWindow == nullptr || !IsWindow(parentWindow)) {
                TerminateProcess(GetCurrentProcess(), 0);
            }
            break;
        case RunMode::Test:
            break;
    }
    if (runMode == RunMode::Preview) {
        if (!CreateWindows()) {
            // The host went away in the meantime: end as quietly as above.
            TerminateProcess(GetCurrentProcess(), 0);
        }
        return true;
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
namespace {

// What the end of a saver run undoes, however the run ends: the system's screen-saver flag and
// the music with its temporary files. Safe to run more than once and from any thread.
void UndoRunEffects() {
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    StopMusic();
}

// A registration for one power setting's broadcasts to `window`, null when refused.
HPOWERNOTIFY RegisterPowerSetting(HWND window, const uint8_t (&id)[16]) {
    GUID setting;
    memcpy(&setting, id, sizeof setting);
    return RegisterPowerSettingNotification(window, &setting, DEVICE_NOTIFY_WINDOW_HANDLE);
}

}  // namespace

void OrbSaver::WaitOutFrame(uint64_t frameStart) {
    // Away from mains a frame lasts at least a 30th of a second; the wait ends early for any
    // message, so input still ends the run at once.
    const uint64_t frequency = loopClock.frequency;
    const uint64_t minimum = MinimumFrameTicks(powerSource, frequency);
    const uint64_t spent = loopClock.now() - frameStart;
    if (minimum == 0 || spent >= minimum)
        return;
    const auto milliseconds = static_cast<DWORD>((minimum - spent) * 1000 / frequency);
    if (milliseconds > 0)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
}

void OrbSaver::RegisterPowerSettings() {
    // The display of this session (a remote session's own), the console's where the system does
    // not know that setting; each registration brings the current value at once.
    powerNotification = RegisterPowerSetting(mainWindow, kSessionDisplayStatusId);
    if (powerNotification == nullptr)
        powerNotification = RegisterPowerSetting(mainWindow, kConsoleDisplayStateId);
    powerSourceNotification = RegisterPowerSetting(mainWindow, kPowerSourceId);
}

void OrbSaver::Run() {
    // The stub that started this run is followed from the start, loading included: a stub ended
    // meanwhile ends the run as soon as the frame loop reads its messages.
    if (runMode == RunMode::Saver)
        FollowLauncher(mainWindow, kLauncherEndedMessage);
    if (rendering) {
        if (!CreateDevice()) {
            HoldForStartError();
            if (StartErrorShown(startError))
                MessageBoxA(mainWindow, StartErrorMessage(startError), kErrorCaption, MB_OK);
            rendering = false;
            return;
        }
        SetProjection(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    }
    const bool saver = runMode == RunMode::Saver;
    if (saver) {
        SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);
        // From here on even a crash must put the flag back and remove the music's files.
        ArmCrashGuard(UndoRunEffects);
        RegisterPowerSettings();
    }
    bool musicStarted = false;
    const StoredSettings settings = ReadStoredSettings();
    if (saver && MusicWanted(settings)) {
        // Without its library (blocked by a security product, say) the show goes on silently.
        StartMusic(static_cast<uint32_t>(MusicVolume(settings)));
        musicStarted = true;
    }
    InitializeCriticalSection(&frameLock);

    // Whatever ends the loop (the quit message or a C++ exception from inside a frame), the frame
    // lock is deleted and the music stopped, so the output volume is restored and the temporary
    // files are gone before the process ends. Faults that are no C++ exceptions reach the crash
    // guard instead, which undoes the same.
    try {
        MSG message = {};
        if (runMode == RunMode::Preview) {
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        } else {
            FramePacer pacer(loopClock.frequency);
            while (message.message != WM_QUIT) {
                if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                    continue;
                }
                if (!displayPower.Drawing()) {
                    // The display is off: sleep until a message comes instead of drawing.
                    WaitMessage();
                    continue;
                }
                if (restartPacing) {
                    restartPacing = false;
                    pacer.Restart();
                }
                const uint64_t start = loopClock.now();
                const double factor = pacer.NextFactor();
                if (rendering) {
                    EnterCriticalSection(&frameLock);
                    const bool shown = RenderFrame(factor);
                    LeaveCriticalSection(&frameLock);
                    if (displayPower.MusicResumesAfter(shown))
                        ResumeMusic();
                }
                WaitOutFrame(start);
                pacer.FrameCalled(start, loopClock.now());
            }
        }
    } catch (...) {
    }

    DeleteCriticalSection(&frameLock);
    if (musicStarted) {
        StopMusic();
    }
    if (saver) {
        DisarmCrashGuard();
    }
}
#endif

void OrbSaver::OnOutsideEnd(OutsideEnd event) {
    const RunEndSteps steps = StepsForOutsideEnd(event, runMode == RunMode::Saver);
#if !defined(QUORVANE_STUB)
    if (steps.undoAtOnce)
        UndoRunEffects();
#endif
    if (steps.stop)
        Stop();
}

void OrbSaver::Stop() {
    if (runMode != RunMode::Saver || shutdownBegun || startFailed) {
        return;
    }
    Shutdown();
}

void OrbSaver::HoldForStartError() {
    startFailed = true;
    for (uint32_t i = 0; i < kMaxMonitors; ++i) {
        if (monitors[i].window != nullptr)
            ShowWindow(monitors[i].window, SW_HIDE);
    }
    if (mainWindow != nullptr)
        ShowWindow(mainWindow, SW_HIDE);
    ShowCursor(TRUE);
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
    for (HPOWERNOTIFY* registration : {&powerNotification, &powerSourceNotification}) {
        if (*registration != nullptr) {
            UnregisterPowerSettingNotification(*registration);
            *registration = nullptr;
        }
    }
    if (mainWindow != nullptr) {
        ShowWindow(mainWindow, SW_HIDE);
        Sleep(250);
        // Every further full-screen window is owned by the first and goes with it.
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
