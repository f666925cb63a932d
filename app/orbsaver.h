// OrbSaver: the application object. Exactly one exists per process; the entry point creates it,
// and the window and dialog callbacks reach it through `currentApp`. It holds the shell's state
// (run mode, windows, monitors, flags) and the state of the show (flight, timeline, scene
// objects), all of it touched from the process's one thread.
//
// Lifecycle of a full-screen run: constructed (random generator seeded, flight and timeline set
// up) -> Initialize (language, settings, command line, monitors, Direct3D runtime, windows) ->
// Execute -> Run (device and scene, then the polling frame loop) -> Stop -> Shutdown (cursor,
// flag, scene, device, windows, quit message) -> the loop ends (music stopped) -> destroyed ->
// process ended with exit code 0. Preview runs a blocking message loop; the other modes return
// from Execute at once or after the settings dialog.
//
// The stub program, the one Windows runs as the screen saver, is built from the same sources
// with QUORVANE_STUB defined: no scene, device or music; a full-screen run starts the main
// program and waits for it, every other mode behaves as in the main program.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "app/display_power.h"
#include "app/foreground.h"
#include "app/run_end.h"
#include "app/run_mode.h"
#include "app/window_layout.h"
#if !defined(QUORVANE_STUB)
#include "core/scene_objects.h"
#include "scene/show.h"
#endif

// The clock the frame loop paces itself by (app/frame_pacing.h): its reading in ticks and its
// ticks per second. Frame times are a few milliseconds, so it must resolve far finer than a
// millisecond: the performance counter, never a millisecond clock (timeGetTime steps by 15.6 ms
// on Windows unless a process asks for finer).
struct LoopClock {
    uint64_t (*now)() = nullptr;
    uint64_t frequency = 0;
};
LoopClock PerformanceCounterClock();

// One display device found at start.
struct MonitorRecord {
    HMONITOR monitor;  // none when the device is not part of the desktop
    RECT desktopRect;  // its area in desktop coordinates
    HWND window;       // the full-screen window made on it (saver mode)
};

constexpr uint32_t kMaxMonitors = 9;

// Posted to the main window when the stub that started the run has ended (app/launcher.h).
constexpr UINT kLauncherEndedMessage = WM_APP + 1;

#if !defined(QUORVANE_STUB)
// A further display drawing the show (the show on every display): its window, its own full-screen
// device on its own adapter with that device's camera and quad buffer, and a show of its own, so
// its camera flies a flight of its own under the sun the leading display turns. The objects are
// bound (core/scene_objects.h) only while its show is built, drawn or torn down.
struct ExtraDisplay {
    HWND window = nullptr;
    uint32_t adapter = 0;
    size_t planIndex = 0;  // its window's place in the window plan
    uint32_t width = 0;    // back buffer, pixels
    uint32_t height = 0;
    uint32_t refreshRate = 0;  // Hz, 0 for the adapter's default
    uint32_t samples = 0;      // multisampling the device was made with
    DisplayBinding objects;
    std::unique_ptr<Show> show;
};
#endif

class OrbSaver {
  public:
    OrbSaver();
    // Releases nothing: all undoing has happened in Run and Shutdown, and the process ends
    // right after.
    virtual ~OrbSaver();

    // The virtual slots, in this order.
    virtual INT_PTR SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    virtual INT_PTR ShowSettingsDialog();
    virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Start-up.
    RunMode ParseCommandLine(const wchar_t* commandLine);
    void ChooseLanguage();
    bool Initialize(HINSTANCE instanceHandle);
    void Execute();

    // The main loop of the preview and saver modes; returns when the run is over.
    void Run();
    // The saver run's power-setting registrations (the display's state, the power source).
    void RegisterPowerSettings();
    // After a frame that began at `frameStart` (performance counter ticks): waits out the rest of
    // the shortest frame the power source allows, or until a message comes.
    void WaitOutFrame(uint64_t frameStart);
    // Asks a saver run to end; ignored in every other mode, after the first call, and while a
    // start-up error is on the screen.
    void Stop();
    void Shutdown();
    // Before a start-up error box: every window of the run is hidden and stops acting on input,
    // so that keys and clicks queued during loading cannot close the box unread; the cursor is
    // shown. The run does not go on afterwards.
    void HoldForStartError();

    // Windows and input.
    void EnumerateMonitors();
    bool CreateWindows();
    // A power-setting broadcast during a saver run: the display going off or coming back, or the
    // power source changing (app/display_power.h).
    void OnPowerSetting(const POWERBROADCAST_SETTING& setting);
    void OnDisplayState(uint32_t state);
    // Keyboard input a raw-input sink reported (WM_INPUT), and mouse input on a run's window:
    // how a run that is not in the foreground still ends on a key and takes the foreground
    // (app/foreground.h).
    void OnRawInput(WPARAM wParam, LPARAM lParam);
    void OnMouseInput();
    // The session's end (WM_ENDSESSION), the stub's end or the system's suspension during a
    // saver run: what is undone at once and whether the run ends (app/run_end.h).
    void OnOutsideEnd(OutsideEnd event);

    // Device and scene. The scene members hand the show to the scene driver (scene/show.h),
    // which does the work (app/orbsaver_scene.cpp).
    bool CreateDevice();
    void ReleaseDevice();
    void ResetStateCache();
    bool BuildScene();
#if !defined(QUORVANE_STUB)
    void SetRenderStateCached(uint32_t state, uint32_t value);
    void SetSamplerStateCached(uint32_t stage, uint32_t type, uint32_t value);
    void SetTextureStageStateCached(uint32_t stage, uint32_t type, uint32_t value);
    void SetSkyProjection(uint16_t sceneWidth, uint16_t sceneHeight);
    void DrawLoadingProgress(int step);
#endif
    void SetProjection(uint16_t sceneWidth, uint16_t sceneHeight);
    void DestroyScene();
    // One frame on every display that draws, the leading one first; a device failure on any of
    // them stops the run. True when the frame reached the screen on at least one display.
    bool RenderFrame(double factor);
#if !defined(QUORVANE_STUB)
    // The further displays' shows: built after the main one (a display whose show cannot be
    // made is drawn black), torn down before it.
    void BuildExtraShows();
    void DestroyExtraShows();
    void ReleaseExtraDevice(uint32_t index);
    void ReleaseExtraDevices();
#endif

    // Fields, in the order of the application object's record.
    MonitorRecord monitors[kMaxMonitors] = {};
    uint32_t monitorCount = 0;
    float aspectRatio = 1.0f;
    HWND parentWindow = nullptr;
    HINSTANCE instance = nullptr;
    RunMode runMode = RunMode::Saver;
    HWND mainWindow = nullptr;
    bool russianUi = false;
    bool initFailed = false;
    uint32_t mouseMoveCount = 0;
    bool rendering = false;
    uint32_t width = 0;
    uint32_t height = 0;
#if !defined(QUORVANE_STUB)
    // The show's state (flight, scene objects, timeline, fade, state cache, loading pictures);
    // the stub program (built with QUORVANE_STUB) has no scene. It is the main display's; its
    // device objects are the ones bound outside a further display's scope.
    Show show;
    // With "Show on every display": the other displays that draw (app/device.cpp).
    ExtraDisplay extraDisplays[kMaxSaverWindows];
    uint32_t extraDisplayCount = 0;
#endif
    // The saver windows as planned, the primary's first, and the window made for each (saver
    // mode; empty otherwise).
    SaverWindowPlan windowPlan;
    HWND planWindows[kMaxSaverWindows] = {};
    CRITICAL_SECTION frameLock = {};

    // True once Shutdown has begun, so a second Stop (a key and a click queued together) does
    // nothing.
    bool shutdownBegun = false;
    // Set by HoldForStartError: the run failed to start and its windows ignore input.
    bool startFailed = false;
    // What the frame loop paces itself by: the performance counter.
    LoopClock loopClock = PerformanceCounterClock();
    // Whether the run holds the foreground, so that keys reach it (saver mode).
    ForegroundHandOver foreground;
    // Whether the display is on; while it is off no frame is drawn (see app/display_power.h).
    DisplayPower displayPower;
    // Set when the display comes back, so the next frame gets the plain factor 1.0.
    bool restartPacing = false;
    // The registrations for the display's state and the power source during a saver run; null
    // outside one.
    HPOWERNOTIFY powerNotification = nullptr;
    HPOWERNOTIFY powerSourceNotification = nullptr;
    // The power source as last reported (0 mains, the value before any report): away from mains
    // the frame rate is capped (MinimumFrameTicks).
    uint32_t powerSource = 0;
};

// The current application object; set by the constructor.
extern OrbSaver* currentApp;
// False until window creation starts and again after shutdown; until then the window procedure
// answers every message with 0.
extern bool windowsReady;
// The "ExitOnMouse" setting, read at start.
extern bool exitOnMouse;
// Start-up error code (see app/start_error.h), set by device creation, reported by Run.
extern int32_t startError;
// The program's instance, kept by the entry point.
extern HINSTANCE programInstance;

LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK StaticDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Brings an existing window to the front, the way the single-instance rule does.
void BringToFront(HWND window);
