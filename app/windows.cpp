// The windows of a run: the displays found at start, the window or windows each mode needs,
// and the window procedure with its input rules and the preview picture.
#include <cwchar>
#include <vector>

#include "app/orbsaver.h"
#include "app/preview_dpi.h"
#include "app/start_error.h"
#include "app/window_layout.h"
#include "resources/resource_ids.h"
#if !defined(QUORVANE_STUB)
#include "music/music.h"
#endif

namespace {

constexpr int kIconId = IDI_PROGRAM;
// The preview picture: the stub carries its own copy under another number.
#if defined(QUORVANE_STUB)
constexpr int kPreviewBitmapId = IDB_PREVIEW_STUB;
#else
constexpr int kPreviewBitmapId = IDB_PREVIEW_MAIN;
#endif
constexpr LONG kPreviewWidth = 152;
constexpr LONG kPreviewHeight = 112;
constexpr WPARAM kPowerSuspend = 4;  // PBT_APMSUSPEND

constexpr wchar_t kSaverClass[] = L"OrbSaverClass";
constexpr wchar_t kPreviewClass[] = L"OrbSaverClass2";
constexpr wchar_t kTestClass[] = L"OrbSaverClass3";

// Shared by both full-screen windows: the last mouse position seen by either.
MousePosition lastMousePosition;

const wchar_t* ClassNameFor(RunMode mode) {
    switch (mode) {
        case RunMode::Saver:
            return kSaverClass;
        case RunMode::Preview:
            return kPreviewClass;
        default:
            return kTestClass;
    }
}

bool RegisterWindowClass(HINSTANCE instance, RunMode mode) {
    WNDCLASSW windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = StaticWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconId));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = ClassNameFor(mode);
    return RegisterClassW(&windowClass) != 0;
}

// Stretches the preview bitmap over the whole client area, without keeping its aspect ratio. The
// picture is read through a fixed 24-bit form so its stored palette does not matter. The window
// procedure runs in the child's own DPI awareness context, so the client area is in the same
// coordinates as the paint DC at every display scale (app/preview_dpi.h).
void DrawPreviewPicture(HWND window, HDC dc, HINSTANCE instance) {
    RECT client;
    GetClientRect(window, &client);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kPreviewWidth;
    info.bmiHeader.biHeight = kPreviewHeight;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;

    HBITMAP picture = LoadBitmapW(instance, MAKEINTRESOURCEW(kPreviewBitmapId));
    if (picture == nullptr)
        return;
    const size_t rowBytes = (kPreviewWidth * 3 + 3) & ~3u;
    std::vector<uint8_t> pixels(rowBytes * kPreviewHeight);
    const int rows =
        GetDIBits(dc, picture, 0, kPreviewHeight, pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(picture);
    if (rows < kPreviewHeight)
        return;
    // Copy source pixels as they are: no blending of the rows or columns a reduction drops.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 0, 0, client.right - client.left, client.bottom - client.top, 0, 0,
                  kPreviewWidth, kPreviewHeight, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

// The DPI functions of Windows 10 1607 and 1803, looked up at run time so that the programs still
// start on systems whose user32 lacks them. The mingw-w64 headers declare them and their types
// (the default target is Windows 10); decltype only names them, so none is imported.
struct DpiFunctions {
    decltype(&GetWindowDpiAwarenessContext) windowContext = nullptr;
    decltype(&GetAwarenessFromDpiAwarenessContext) awarenessOf = nullptr;
    decltype(&AreDpiAwarenessContextsEqual) contextsEqual = nullptr;
    decltype(&SetThreadDpiAwarenessContext) setThreadContext = nullptr;
    decltype(&GetDpiForWindow) windowDpi = nullptr;
    decltype(&GetDpiForSystem) systemDpi = nullptr;
    decltype(&SetThreadDpiHostingBehavior) setThreadHosting = nullptr;

    bool Contexts() const {
        return windowContext != nullptr && awarenessOf != nullptr && contextsEqual != nullptr &&
               setThreadContext != nullptr && windowDpi != nullptr && systemDpi != nullptr;
    }
};

template <typename Fn>
void LookUp(HMODULE user32, const char* name, Fn* function) {
    *function = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

DpiFunctions LoadDpiFunctions() {
    DpiFunctions dpi;
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr)
        return dpi;
    LookUp(user32, "GetWindowDpiAwarenessContext", &dpi.windowContext);
    LookUp(user32, "GetAwarenessFromDpiAwarenessContext", &dpi.awarenessOf);
    LookUp(user32, "AreDpiAwarenessContextsEqual", &dpi.contextsEqual);
    LookUp(user32, "SetThreadDpiAwarenessContext", &dpi.setThreadContext);
    LookUp(user32, "GetDpiForWindow", &dpi.windowDpi);
    LookUp(user32, "GetDpiForSystem", &dpi.systemDpi);
    LookUp(user32, "SetThreadDpiHostingBehavior", &dpi.setThreadHosting);
    return dpi;
}

// A context's awareness, compared through the system's functions (a context carries flags, so
// its handle value says nothing by itself).
HostDpiAwareness AwarenessOf(const DpiFunctions& dpi, DPI_AWARENESS_CONTEXT context) {
    if (context == nullptr)
        return HostDpiAwareness::Unknown;
    switch (dpi.awarenessOf(context)) {
        case DPI_AWARENESS_UNAWARE:
            return HostDpiAwareness::Unaware;
        case DPI_AWARENESS_SYSTEM_AWARE:
            return HostDpiAwareness::SystemAware;
        case DPI_AWARENESS_PER_MONITOR_AWARE:
            return dpi.contextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)
                       ? HostDpiAwareness::PerMonitorV2
                       : HostDpiAwareness::PerMonitor;
        default:
            return HostDpiAwareness::Unknown;
    }
}

// The child as planned. Mixed hosting is asked for only while the child is made, as the system's
// documentation advises: it marks the windows made meanwhile, and the preview makes no other.
HWND CreatePreviewChild(const DpiFunctions& dpi, const PreviewDpiPlan& plan, HWND host,
                        HINSTANCE instance, OrbSaver* app) {
    const bool mixed = plan.thread == PreviewThreadDpi::MixedHosting;
    const DPI_HOSTING_BEHAVIOR previous =
        mixed ? dpi.setThreadHosting(DPI_HOSTING_BEHAVIOR_MIXED) : DPI_HOSTING_BEHAVIOR_INVALID;
    HWND child =
        CreateWindowExW(0, kPreviewClass, L"Quorvane Screensaver Preview", WS_CHILD | WS_VISIBLE, 0,
                        0, plan.childWidth, plan.childHeight, host, nullptr, instance, app);
    if (mixed && previous != DPI_HOSTING_BEHAVIOR_INVALID)
        dpi.setThreadHosting(previous);
    return child;
}

// The preview's child window over the host's whole client area, made under the host's own DPI
// awareness context where the system has contexts, with mixed hosting where that fails
// (app/preview_dpi.h). The thread keeps the context it took: the whole preview runs on it.
HWND CreatePreviewWindow(HWND host, HINSTANCE instance, OrbSaver* app) {
    const DpiFunctions dpi = LoadDpiFunctions();
    PreviewHostDpi facts;
    facts.contextFunctions = dpi.Contexts();
    facts.hostingFunction = dpi.setThreadHosting != nullptr;
    DPI_AWARENESS_CONTEXT hostContext = nullptr;
    if (facts.contextFunctions) {
        hostContext = dpi.windowContext(host);
        facts.awareness = AwarenessOf(dpi, hostContext);
        // Read while this thread is still per-monitor aware: a per-monitor host's display, the
        // system's DPI for the others.
        const bool perMonitor = facts.awareness == HostDpiAwareness::PerMonitor ||
                                facts.awareness == HostDpiAwareness::PerMonitorV2;
        const UINT dpiValue = perMonitor ? dpi.windowDpi(host) : dpi.systemDpi();
        if (dpiValue != 0)
            facts.scalePercent = static_cast<uint32_t>(
                MulDiv(static_cast<int>(dpiValue), 100, USER_DEFAULT_SCREEN_DPI));
    }
    DPI_AWARENESS_CONTEXT ownContext = nullptr;
    if (ChoosePreviewThreadDpi(facts) == PreviewThreadDpi::Host) {
        ownContext = dpi.setThreadContext(hostContext);
        // Refused: the host is read as this thread sees it, as for an unknown host.
        if (ownContext == nullptr)
            facts.awareness = HostDpiAwareness::Unknown;
    }
    // A host that went away between the check at start and here gives an empty area.
    RECT client = {};
    if (!GetClientRect(host, &client))
        client = RECT{};
    facts.width = client.right - client.left;
    facts.height = client.bottom - client.top;

    const PreviewDpiPlan plan = PlanPreviewDpi(facts);
    if (plan.bigPreview)
        ShowCursor(FALSE);
    HWND child = CreatePreviewChild(dpi, plan, host, instance, app);
    if (child == nullptr && plan.thread == PreviewThreadDpi::Host && IsWindow(host)) {
        // Not made even under the host's own context: this thread's own context again, with
        // mixed hosting where the system has it.
        dpi.setThreadContext(ownContext);
        facts.hostContextFailed = true;
        child = CreatePreviewChild(dpi, PlanPreviewDpi(facts), host, instance, app);
    }
    return child;
}

struct MonitorByName {
    const wchar_t* device;
    RECT rect;
    bool found;
};

BOOL CALLBACK MatchMonitorName(HMONITOR monitor, HDC, LPRECT, LPARAM param) {
    auto* search = reinterpret_cast<MonitorByName*>(param);
    MONITORINFOEXW info = {};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info) && wcscmp(info.szDevice, search->device) == 0) {
        search->rect = info.rcMonitor;
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

// The desktop area of an attached display whose current settings cannot be read or report no
// size (Wine without RandR answers so for every display but the primary): the monitor the system
// lists under the same device name, if any.
bool MonitorAreaByName(const wchar_t* device, RECT* area) {
    MonitorByName search{device, RECT{}, false};
    EnumDisplayMonitors(nullptr, nullptr, MatchMonitorName, reinterpret_cast<LPARAM>(&search));
    if (search.found)
        *area = search.rect;
    return search.found;
}

// Whether the foreground window belongs to this process (any of the run's windows).
bool OwnsForeground() {
    HWND front = GetForegroundWindow();
    DWORD owner = 0;
    return front != nullptr && GetWindowThreadProcessId(front, &owner) != 0 &&
           owner == GetCurrentProcessId();
}

// Asks for the keyboard's raw input at `window` even while another program has the foreground.
// Without it, a run left in the background would not hear the keys that should end it.
void ListenToKeyboardInBackground(HWND window) {
    RAWINPUTDEVICE keyboard = {};
    keyboard.usUsagePage = 0x01;  // generic desktop controls
    keyboard.usUsage = 0x06;      // keyboard
    keyboard.dwFlags = RIDEV_INPUTSINK;
    keyboard.hwndTarget = window;
    RegisterRawInputDevices(&keyboard, 1, sizeof keyboard);
}

}  // namespace

void OrbSaver::EnumerateMonitors() {
    // Every display device the system lists (there may be many more than records: detached ones
    // of hybrid-graphics laptops, docks and virtual drivers), then records for the attached ones.
    constexpr DWORD kMaxDevices = 64;
    std::vector<DISPLAY_DEVICEW> found;
    std::vector<DisplayDeviceState> states;
    DISPLAY_DEVICEW device = {};
    device.cb = sizeof device;
    for (DWORD index = 0; index < kMaxDevices && EnumDisplayDevicesW(nullptr, index, &device, 0);
         ++index) {
        found.push_back(device);
        states.push_back(
            DisplayDeviceState{(device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) != 0,
                               (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) != 0});
        device = DISPLAY_DEVICEW{};
        device.cb = sizeof device;
    }
    size_t chosen[kMaxSaverWindows] = {};
    monitorCount =
        static_cast<uint32_t>(ChooseDisplayRecords(states.data(), states.size(), chosen));
    for (uint32_t i = 0; i < monitorCount; ++i) {
        const DISPLAY_DEVICEW& display = found[chosen[i]];
        MonitorRecord& record = monitors[i];
        record = MonitorRecord{};
        record.monitor = nullptr;
        DEVMODEW mode = {};
        mode.dmSize = sizeof mode;
        const bool primary = (display.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
        bool known = false;
        if (EnumDisplaySettingsW(display.DeviceName, ENUM_CURRENT_SETTINGS, &mode) &&
            mode.dmPelsWidth != 0 && mode.dmPelsHeight != 0) {
            const LONG left = primary ? 0 : mode.dmPosition.x;
            const LONG top = primary ? 0 : mode.dmPosition.y;
            record.desktopRect = RECT{left, top, left + static_cast<LONG>(mode.dmPelsWidth),
                                      top + static_cast<LONG>(mode.dmPelsHeight)};
            known = true;
        } else if (MonitorAreaByName(display.DeviceName, &record.desktopRect)) {
            known = true;
        }
        if (known)
            record.monitor = MonitorFromRect(&record.desktopRect, MONITOR_DEFAULTTONULL);
    }
}

bool OrbSaver::CreateWindows() {
    windowsReady = true;
#if !defined(QUORVANE_STUB)
    ResetStateCache();
    if (runMode == RunMode::Saver) {
        width = static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN));
        height = static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN));
    }
#endif
    RegisterWindowClass(instance, runMode);
    rendering = false;

    switch (runMode) {
        case RunMode::Preview:
            mainWindow = CreatePreviewWindow(parentWindow, instance, this);
            break;
        case RunMode::Test: {
            const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
            RECT frame{50, 50, 650, 450};  // a 600 x 400 client area at (50, 50)
            AdjustWindowRect(&frame, style, FALSE);
            mainWindow =
                CreateWindowExW(0, kTestClass, L"Quorvane Screensaver Test", style | WS_VISIBLE,
                                frame.left, frame.top, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, instance, this);
            break;
        }
        case RunMode::Saver: {
#if defined(QUORVANE_STUB)
            // The main program, started by the stub, makes the full-screen windows.
            break;
#endif
            rendering = true;
            mainWindow = nullptr;
            DisplayArea displays[kMaxMonitors];
            for (uint32_t i = 0; i < monitorCount; ++i) {
                const RECT& r = monitors[i].desktopRect;
                displays[i].onDesktop = monitors[i].monitor != nullptr;
                displays[i].rect = ScreenRect{r.left, r.top, r.right, r.bottom};
            }
            const SaverWindowPlan plan = PlanSaverWindows(
                displays, monitorCount, static_cast<int32_t>(width), static_cast<int32_t>(height));
            windowPlan = plan;
            for (size_t i = 0; i < plan.count; ++i) {
                const ScreenRect& r = plan.rects[i];
                HWND window =
                    CreateWindowExW(WS_EX_TOPMOST, kSaverClass, L"Quorvane Screensaver",
                                    WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                    r.bottom - r.top, mainWindow, nullptr, instance, this);
                planWindows[i] = window;
                if (plan.displayIndex[i] != kNoDisplayRecord)
                    monitors[plan.displayIndex[i]].window = window;
                if (window == nullptr)
                    return false;
                if (mainWindow == nullptr)
                    mainWindow = window;
            }
            ShowCursor(FALSE);
            // The stub that started this program owns the foreground (it has allowed this process
            // to take it); the keys that end the run must come here, not to the program behind.
            // Where Windows refuses, or another window takes the foreground later, the keyboard
            // is heard in the background all the same.
            foreground.Started(SetForegroundWindow(mainWindow) != FALSE);
            SetFocus(mainWindow);
            ListenToKeyboardInBackground(mainWindow);
            break;
        }
        default:
            break;
    }
    return mainWindow != nullptr;
}

void OrbSaver::OnRawInput(WPARAM wParam, LPARAM lParam) {
    if (runMode != RunMode::Saver)
        return;
    RAWINPUT input = {};
    UINT size = sizeof input;
    if (GetRawInputData(reinterpret_cast<HRAWINPUT>(lParam), RID_INPUT, &input, &size,
                        sizeof(RAWINPUTHEADER)) == static_cast<UINT>(-1) ||
        input.header.dwType != RIM_TYPEKEYBOARD)
        return;
    const bool released = (input.data.keyboard.Flags & RI_KEY_BREAK) != 0;
    const bool inBackground = GET_RAWINPUT_CODE_WPARAM(wParam) == RIM_INPUTSINK;
    if (foreground.OnInput(released ? BackgroundInput::KeyUp : BackgroundInput::KeyDown,
                           inBackground) == ForegroundStep::EndRun)
        Stop();
}

void OrbSaver::OnMouseInput() {
    if (runMode != RunMode::Saver || shutdownBegun)
        return;
    if (foreground.OnInput(BackgroundInput::Mouse, !OwnsForeground()) ==
        ForegroundStep::TakeForeground) {
        // Input to this process's own window lets it take the foreground.
        foreground.Took(SetForegroundWindow(mainWindow) != FALSE);
        SetFocus(mainWindow);
    }
}

void OrbSaver::OnPowerSetting(const POWERBROADCAST_SETTING& setting) {
    uint32_t value = 0;
    if (runMode != RunMode::Saver)
        return;
    switch (ReadPowerSetting(reinterpret_cast<const uint8_t*>(&setting.PowerSetting),
                             setting.DataLength, setting.Data, &value)) {
        case PowerSettingKind::DisplayState:
            OnDisplayState(value);
            return;
        case PowerSettingKind::PowerSource:
            powerSource = value;
            return;
        case PowerSettingKind::Other:
            return;
    }
}

void OrbSaver::OnDisplayState(uint32_t state) {
    switch (displayPower.Report(state)) {
        case DisplayChange::WentOff:
#if !defined(QUORVANE_STUB)
            PauseMusic();
#endif
            break;
        case DisplayChange::CameBack:
            // The music waits for the first frame shown (the frame loop resumes it).
            restartPacing = true;
            break;
        case DisplayChange::None:
            break;
    }
}

LRESULT OrbSaver::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            if (runMode == RunMode::Preview && !initFailed && !rendering && dc != nullptr)
                DrawPreviewPicture(window, dc, instance);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_CLOSE:
            // A full-screen run ends by input only.
            if (runMode != RunMode::Saver)
                DestroyWindow(window);
            return 0;
        case WM_SETCURSOR:
            if (runMode == RunMode::Saver) {
                SetCursor(nullptr);
                return 1;
            }
            return 0;
        case WM_KEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            Stop();
            return 0;
        case WM_SYSCOMMAND:
            // Close, move, screen saver, monitor power: none of them may disturb a run.
            return 0;
        case WM_INPUT:
            OnRawInput(wParam, lParam);
            return DefWindowProcW(window, message, wParam, lParam);
        case WM_MOUSEMOVE:
            OnMouseInput();
            if (runMode == RunMode::Saver && exitOnMouse && startError != kStartNoDirect3D) {
                const auto x = static_cast<int16_t>(LOWORD(lParam));
                const auto y = static_cast<int16_t>(HIWORD(lParam));
                if (CountMouseMove(&lastMousePosition, &mouseMoveCount, x, y))
                    Stop();
            }
            return 0;
        case WM_ENDSESSION:
            OnOutsideEnd(wParam != FALSE ? OutsideEnd::SessionEnding
                                         : OutsideEnd::SessionEndCalledOff);
            return 0;
        case kLauncherEndedMessage:
            OnOutsideEnd(OutsideEnd::LauncherEnded);
            return 0;
        case WM_POWERBROADCAST:
            if (wParam == kPowerSuspend)
                OnOutsideEnd(OutsideEnd::Suspend);
            else if (wParam == PBT_POWERSETTINGCHANGE && lParam != 0)
                OnPowerSetting(*reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam));
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}
