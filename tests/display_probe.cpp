// What the system tells a program about its displays and the saver's full-screen windows, for the
// end-to-end checks that run under Wine with several displays. One item a line, plain ASCII:
//
//   display_probe monitors   the monitors of EnumDisplayMonitors, then the display devices
//                            of EnumDisplayDevicesW with their current settings
//   display_probe windows    the top-level "OrbSaverClass" windows titled "Quorvane Screensaver"
//   display_probe key N      posts a space key press (WM_KEYDOWN) to saver window N of that list
//   display_probe display S  tells saver window 0 its session display's power state S (0 off,
//                            1 on, 2 dimmed) as the system's power-setting broadcast does
//   display_probe endsession sends saver window 0 the session's end as Windows does when it
//                            restarts for an update: WM_QUERYENDSESSION, then WM_ENDSESSION
//                            (TRUE); it returns once the window has answered both
//
// Line formats (numbers in decimal unless they start with 0x):
//   monitor I rect L T R B primary P name NAME
//   monitors COUNT
//   device I name NAME flags 0xF attached A primary P mirroring M pos X Y size WxH settings S
//     (S is 1 when EnumDisplaySettingsW gave the current settings; 0 leaves pos and size at 0)
//   devices COUNT
//   window I hwnd 0xH rect L T R B visible V topmost T owner 0xO monitor M
//   windows COUNT
//   box I hwnd 0xH title TEXT     a visible message box (class #32770) of any program
//   boxes COUNT
// `monitor M` of a window is its index in the monitor list (MonitorFromWindow), -1 for none.
// The window list starts with the window no other window owns (the one the show is drawn in),
// then the owned ones in the system's top-to-bottom order, so index 0 is always the main window.
//
// Exit code: 0 done, 1 wrong arguments, 2 no such window, 3 the message could not be posted.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kSaverClass[] = L"OrbSaverClass";
constexpr wchar_t kSaverTitle[] = L"Quorvane Screensaver";

// Device names are ASCII on every system seen; anything else is shown as '?' so the output stays
// one byte a character for the shell scripts that read it.
std::string Ascii(const wchar_t* text) {
    std::string out;
    for (; *text != L'\0'; ++text)
        out += (*text >= 0x20 && *text < 0x7f) ? static_cast<char>(*text) : '?';
    return out.empty() ? std::string("-") : out;
}

struct MonitorEntry {
    HMONITOR handle;
    MONITORINFOEXW info;
};

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* list = reinterpret_cast<std::vector<MonitorEntry>*>(data);
    MonitorEntry entry = {};
    entry.handle = monitor;
    entry.info.cbSize = sizeof entry.info;
    if (!GetMonitorInfoW(monitor, &entry.info))
        entry.info.szDevice[0] = L'\0';
    list->push_back(entry);
    return TRUE;
}

std::vector<MonitorEntry> Monitors() {
    std::vector<MonitorEntry> list;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&list));
    return list;
}

int PrintMonitors() {
    const std::vector<MonitorEntry> monitors = Monitors();
    for (size_t i = 0; i < monitors.size(); ++i) {
        const MONITORINFOEXW& info = monitors[i].info;
        const RECT& r = info.rcMonitor;
        std::printf("monitor %zu rect %ld %ld %ld %ld primary %d name %s\n", i, r.left, r.top,
                    r.right, r.bottom, (info.dwFlags & MONITORINFOF_PRIMARY) ? 1 : 0,
                    Ascii(info.szDevice).c_str());
    }
    std::printf("monitors %zu\n", monitors.size());

    DWORD count = 0;
    DISPLAY_DEVICEW device = {};
    device.cb = sizeof device;
    for (DWORD index = 0; EnumDisplayDevicesW(nullptr, index, &device, 0); ++index) {
        const DWORD state = device.StateFlags;
        DEVMODEW mode = {};
        mode.dmSize = sizeof mode;
        long x = 0, y = 0;
        unsigned long w = 0, h = 0;
        // A device that is not on the desktop has no current settings; it is still listed,
        // since the saver walks the same list and must pass over such devices.
        const bool settings =
            EnumDisplaySettingsW(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode) != FALSE;
        if (settings) {
            x = mode.dmPosition.x;
            y = mode.dmPosition.y;
            w = mode.dmPelsWidth;
            h = mode.dmPelsHeight;
        }
        std::printf(
            "device %lu name %s flags 0x%lx attached %d primary %d mirroring %d pos %ld %ld "
            "size %lux%lu settings %d\n",
            index, Ascii(device.DeviceName).c_str(), state,
            (state & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) ? 1 : 0,
            (state & DISPLAY_DEVICE_PRIMARY_DEVICE) ? 1 : 0,
            (state & DISPLAY_DEVICE_MIRRORING_DRIVER) ? 1 : 0, x, y, w, h, settings ? 1 : 0);
        ++count;
        device = DISPLAY_DEVICEW{};
        device.cb = sizeof device;
    }
    std::printf("devices %lu\n", count);
    std::printf("virtual %d %d %d %d cmonitors %d\n", GetSystemMetrics(SM_XVIRTUALSCREEN),
                GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
                GetSystemMetrics(SM_CYVIRTUALSCREEN), GetSystemMetrics(SM_CMONITORS));
    return 0;
}

BOOL CALLBACK AddSaverWindow(HWND window, LPARAM data) {
    wchar_t name[64] = {};
    wchar_t title[64] = {};
    if (GetClassNameW(window, name, 64) == 0 || std::wcscmp(name, kSaverClass) != 0)
        return TRUE;
    GetWindowTextW(window, title, 64);
    if (std::wcscmp(title, kSaverTitle) == 0)
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

// The saver's windows, the unowned one first (see the top of this file).
std::vector<HWND> SaverWindows() {
    std::vector<HWND> found;
    EnumWindows(AddSaverWindow, reinterpret_cast<LPARAM>(&found));
    std::vector<HWND> ordered;
    for (HWND window : found)
        if (GetWindow(window, GW_OWNER) == nullptr)
            ordered.push_back(window);
    for (HWND window : found)
        if (GetWindow(window, GW_OWNER) != nullptr)
            ordered.push_back(window);
    return ordered;
}

// Message boxes on screen: a saver that cannot start says why in one, and then waits for OK, so
// a check that only waited for the program to end would learn nothing but a timeout.
BOOL CALLBACK AddBox(HWND window, LPARAM data) {
    wchar_t name[16] = {};
    if (IsWindowVisible(window) && GetClassNameW(window, name, 16) != 0 &&
        std::wcscmp(name, L"#32770") == 0)
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

int PrintWindows() {
    const std::vector<MonitorEntry> monitors = Monitors();
    const std::vector<HWND> windows = SaverWindows();
    for (size_t i = 0; i < windows.size(); ++i) {
        HWND window = windows[i];
        RECT r = {};
        GetWindowRect(window, &r);
        const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
        const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONULL);
        long monitorIndex = -1;
        for (size_t m = 0; m < monitors.size(); ++m)
            if (monitors[m].handle == monitor)
                monitorIndex = static_cast<long>(m);
        std::printf(
            "window %zu hwnd 0x%llx rect %ld %ld %ld %ld visible %d topmost %d owner 0x%llx "
            "monitor %ld\n",
            i, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)), r.left, r.top,
            r.right, r.bottom, IsWindowVisible(window) ? 1 : 0, (exStyle & WS_EX_TOPMOST) ? 1 : 0,
            static_cast<unsigned long long>(
                reinterpret_cast<uintptr_t>(GetWindow(window, GW_OWNER))),
            monitorIndex);
    }
    std::printf("windows %zu\n", windows.size());

    std::vector<HWND> boxes;
    EnumWindows(AddBox, reinterpret_cast<LPARAM>(&boxes));
    for (size_t i = 0; i < boxes.size(); ++i) {
        wchar_t title[256] = {};
        GetWindowTextW(boxes[i], title, 256);
        std::printf("box %zu hwnd 0x%llx title %s\n", i,
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(boxes[i])),
                    Ascii(title).c_str());
    }
    std::printf("boxes %zu\n", boxes.size());
    return 0;
}

int PostKey(const wchar_t* which) {
    wchar_t* end = nullptr;
    const unsigned long index = std::wcstoul(which, &end, 10);
    if (end == which || *end != L'\0') {
        std::fprintf(stderr, "display_probe: not a window number: %s\n", Ascii(which).c_str());
        return 1;
    }
    const std::vector<HWND> windows = SaverWindows();
    if (index >= windows.size()) {
        std::printf("no window %lu (%zu saver windows)\n", index, windows.size());
        return 2;
    }
    // Repeat count 1 and the space bar's scan code, as a real key press would carry.
    const LPARAM keyData =
        1 | (static_cast<LPARAM>(MapVirtualKeyW(VK_SPACE, MAPVK_VK_TO_VSC)) << 16);
    HWND window = windows[index];
    if (!PostMessageW(window, WM_KEYDOWN, VK_SPACE, keyData)) {
        std::printf("posting to window %lu failed (error %lu)\n", index, GetLastError());
        return 3;
    }
    std::printf("key posted to window %lu hwnd 0x%llx\n", index,
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    return 0;
}

// A posted message carries only the address of the broadcast's record, so the record is written
// into the saver's own memory first (and left there: a few bytes for the rest of its run).
int PostDisplayState(const wchar_t* text) {
    wchar_t* end = nullptr;
    const DWORD state = std::wcstoul(text, &end, 10);
    if (end == text || *end != L'\0') {
        std::fprintf(stderr, "display_probe: not a display state: %s\n", Ascii(text).c_str());
        return 1;
    }
    const std::vector<HWND> windows = SaverWindows();
    if (windows.empty()) {
        std::printf("no saver window\n");
        return 2;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(windows[0], &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) {
        std::printf("cannot open the saver's process (error %lu)\n", GetLastError());
        return 3;
    }
    // {2B84C20E-AD23-4DDF-93DB-05FFBD7EFCA5}: the session display status, which the show
    // registers for.
    const GUID sessionDisplay = {
        0x2B84C20E, 0xAD23, 0x4DDF, {0x93, 0xDB, 0x05, 0xFF, 0xBD, 0x7E, 0xFC, 0xA5}};
    BYTE record[sizeof(POWERBROADCAST_SETTING) + sizeof(DWORD)] = {};
    auto* setting = reinterpret_cast<POWERBROADCAST_SETTING*>(record);
    setting->PowerSetting = sessionDisplay;
    setting->DataLength = sizeof(DWORD);
    std::memcpy(setting->Data, &state, sizeof state);
    void* remote =
        VirtualAllocEx(process, nullptr, sizeof record, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    const bool written =
        remote != nullptr && WriteProcessMemory(process, remote, record, sizeof record, nullptr);
    CloseHandle(process);
    if (!written || !PostMessageW(windows[0], WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE,
                                  reinterpret_cast<LPARAM>(remote))) {
        std::printf("posting the display state failed (error %lu)\n", GetLastError());
        return 3;
    }
    std::printf("display state %lu posted to window 0\n", state);
    return 0;
}

// Sent, not posted: Windows waits for each answer, and once WM_ENDSESSION has been answered the
// session may end at any moment, so whatever the program must undo is undone by then.
int SendSessionEnd() {
    const std::vector<HWND> windows = SaverWindows();
    if (windows.empty()) {
        std::printf("no saver window\n");
        return 2;
    }
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(windows[0], WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 10000, &answer) ||
        !SendMessageTimeoutW(windows[0], WM_ENDSESSION, TRUE, 0, SMTO_BLOCK, 10000, nullptr)) {
        std::printf("sending the session's end failed (error %lu)\n", GetLastError());
        return 3;
    }
    std::printf("session end answered by window 0 (query answer %llu)\n",
                static_cast<unsigned long long>(answer));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int code = 1;
    if (argc == 2 && std::wcscmp(argv[1], L"monitors") == 0)
        code = PrintMonitors();
    else if (argc == 2 && std::wcscmp(argv[1], L"windows") == 0)
        code = PrintWindows();
    else if (argc == 3 && std::wcscmp(argv[1], L"key") == 0)
        code = PostKey(argv[2]);
    else if (argc == 3 && std::wcscmp(argv[1], L"display") == 0)
        code = PostDisplayState(argv[2]);
    else if (argc == 2 && std::wcscmp(argv[1], L"endsession") == 0)
        code = SendSessionEnd();
    else
        std::fprintf(stderr,
                     "usage: display_probe monitors | windows | key N | display S | endsession\n");
    std::fflush(stdout);
    return code;
}
