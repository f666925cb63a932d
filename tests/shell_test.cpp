// The shell of the real Quorvane.exe under Wine: the full-screen window of a saver run and the
// input that ends it or not, the mouse rule, the single-instance rule while a run is on screen,
// the preview child in a host window, and the modes that end at once.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "settings/settings_store.h"
#include "tests/program_runner.h"

namespace {

using quorvane_test::kQuickMs;
using quorvane_test::Program;
using quorvane_test::PumpFor;

constexpr wchar_t kSaverClass[] = L"OrbSaverClass";
constexpr wchar_t kSaverTitle[] = L"Quorvane Screensaver";
// Long enough for a message posted to the run to have been handled had it ended the run.
constexpr DWORD kSettleMs = 1500;
// A full-screen run loads its whole scene before it reads input, which under Wine on a busy
// machine can take a while.
constexpr DWORD kRunEndMs = 120000;

// Sets "ExitOnMouse" for the programs this test starts and puts the old value back afterwards.
class ExitOnMouseSetting {
  public:
    explicit ExitOnMouseSetting(int value)
        : had_(GetSettingString(kSettingsSection, kSettingExitOnMouse, old_, sizeof old_)) {
        SetSettingInt(kSettingsSection, kSettingExitOnMouse, value);
    }
    ~ExitOnMouseSetting() {
        if (had_) {
            SetSettingString(kSettingsSection, kSettingExitOnMouse, old_);
        } else {
            SetSettingInt(kSettingsSection, kSettingExitOnMouse, 0);
        }
    }

  private:
    char old_[kSettingTextSize] = {};
    bool had_;
};

// True once the run's thread answers messages, that is once its scene is loaded and its frame
// loop runs; before that, input would only queue up.
bool WaitUntilAnswering(HWND window, DWORD timeoutMs) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 250) {
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 250, &result) != 0)
            return true;
        PumpFor(10);
    }
    return false;
}

// A saver run with its full-screen window on screen and its frame loop running.
struct SaverRun {
    SaverRun() : program(L"/s"), window(program.WaitForWindow(kSaverClass, kSaverTitle)) {
        answering = window != nullptr && WaitUntilAnswering(window, kRunEndMs);
    }
    Program program;
    HWND window;
    bool answering = false;
};

TEST(SaverRun, CoversTheScreenHidesTheCursorAndEndsOnAKey) {
    DEVMODEW before = {};
    before.dmSize = sizeof before;
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &before);
    SaverRun run;
    ASSERT_NE(run.window, nullptr) << "no full-screen window";
    ASSERT_TRUE(run.answering) << "the run never reached its frame loop";
    RECT rect;
    GetWindowRect(run.window, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_TRUE(GetWindowLongW(run.window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetWindowLongW(run.window, GWL_STYLE) & (WS_POPUP | WS_CAPTION), WS_POPUP);
    // Over the run's window the cursor is taken away, and the window says it has set it.
    EXPECT_EQ(SendMessageW(run.window, WM_SETCURSOR, reinterpret_cast<WPARAM>(run.window),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              1);

    PostMessageW(run.window, WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_TRUE(run.program.WaitForEnd(kRunEndMs)) << "a key did not end the run";
    EXPECT_EQ(run.program.ExitCode(), 0u);

    // The full-screen device has handed the display back as the desktop had it.
    DEVMODEW after = {};
    after.dmSize = sizeof after;
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &after);
    EXPECT_EQ(after.dmPelsWidth, before.dmPelsWidth);
    EXPECT_EQ(after.dmPelsHeight, before.dmPelsHeight);
    EXPECT_EQ(after.dmBitsPerPel, before.dmBitsPerPel);
}

TEST(SaverRun, InputThatMustNotEndTheRun) {
    ExitOnMouseSetting mouseOff(0);
    SaverRun run;
    ASSERT_NE(run.window, nullptr);
    ASSERT_TRUE(run.answering);
    const struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } ignored[] = {
        {WM_SYSCOMMAND, SC_CLOSE, 0},  // what Alt+F4 becomes
        {WM_SYSCOMMAND, SC_SCREENSAVE, 0},
        {WM_SYSCOMMAND, SC_MONITORPOWER, 2},
        {WM_CLOSE, 0, 0},
        {WM_SYSKEYDOWN, VK_F4, 1 << 29},
        {WM_SYSKEYDOWN, VK_F10, 0},
        {WM_MBUTTONDOWN, 0, MAKELPARAM(10, 10)},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(10, 10)},
        {WM_POWERBROADCAST, 7 /* resume */, 0},
    };
    for (const auto& m : ignored)
        PostMessageW(run.window, m.message, m.wParam, m.lParam);
    for (int i = 0; i < 20; ++i)
        PostMessageW(run.window, WM_MOUSEMOVE, 0, MAKELPARAM(i * 7, i * 3));
    PumpFor(kSettleMs);
    ASSERT_TRUE(run.program.Running()) << "ignored input ended the run";
    EXPECT_TRUE(IsWindowVisible(run.window));
    PostMessageW(run.window, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(run.program.WaitForEnd(kRunEndMs));
    EXPECT_EQ(run.program.ExitCode(), 0u);
}

TEST(SaverRun, ClicksAndSuspendEndTheRun) {
    const struct {
        const char* what;
        UINT message;
        WPARAM wParam;
    } enders[] = {
        {"left click", WM_LBUTTONDOWN, MK_LBUTTON},
        {"right click", WM_RBUTTONDOWN, MK_RBUTTON},
        {"suspend", WM_POWERBROADCAST, 4},
    };
    for (const auto& e : enders) {
        SaverRun run;
        ASSERT_NE(run.window, nullptr) << e.what;
        ASSERT_TRUE(run.answering) << e.what;
        PostMessageW(run.window, e.message, e.wParam, MAKELPARAM(5, 5));
        ASSERT_TRUE(run.program.WaitForEnd(kRunEndMs)) << e.what << " did not end the run";
        EXPECT_EQ(run.program.ExitCode(), 0u) << e.what;
    }
}

TEST(SaverRun, SixthChangedMousePositionEndsTheRunWhenAsked) {
    ExitOnMouseSetting mouseOn(1);
    SaverRun run;
    ASSERT_NE(run.window, nullptr);
    ASSERT_TRUE(run.answering);
    const POINT positions[] = {{1, 1}, {1, 1}, {2, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 1}};
    for (const POINT& p : positions)
        PostMessageW(run.window, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    PumpFor(kSettleMs);
    ASSERT_TRUE(run.program.Running()) << "five changed positions ended the run";
    PostMessageW(run.window, WM_MOUSEMOVE, 0, MAKELPARAM(6, 1));
    ASSERT_TRUE(run.program.WaitForEnd(kRunEndMs)) << "the sixth changed position did not end it";
    EXPECT_EQ(run.program.ExitCode(), 0u);
}

TEST(SaverRun, SecondStartBringsTheRuningShowUpAndEnds) {
    SaverRun run;
    ASSERT_NE(run.window, nullptr);
    ASSERT_TRUE(run.answering);
    for (const wchar_t* arguments : {L"/s", L"/c", L"/p 1234"}) {
        Program second(arguments);
        ASSERT_TRUE(second.WaitForEnd(kQuickMs)) << arguments;
        EXPECT_EQ(second.ExitCode(), 0u) << arguments;
        EXPECT_TRUE(run.program.Running()) << arguments;
    }
    PostMessageW(run.window, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(run.program.WaitForEnd(kRunEndMs));
}

// A host window standing in for the preview box of the screen-saver settings.
class PreviewHost {
  public:
    PreviewHost(int width, int height) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"QuorvanePreviewHost";
        RegisterClassW(&wc);
        RECT frame{0, 0, width, height};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        window_ =
            CreateWindowExW(0, wc.lpszClassName, L"preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            40, 40, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                            nullptr, wc.hInstance, nullptr);
    }
    ~PreviewHost() {
        if (IsWindow(window_))
            DestroyWindow(window_);
    }
    HWND window() const { return window_; }

  private:
    HWND window_ = nullptr;
};

HWND WaitForChild(HWND parent, const wchar_t* className) {
    for (DWORD waited = 0; waited < kQuickMs; waited += 50) {
        HWND child = FindWindowExW(parent, nullptr, className, nullptr);
        if (child != nullptr)
            return child;
        PumpFor(50);
    }
    return nullptr;
}

TEST(Preview, ChildCoversTheHostAndEndsWithIt) {
    PreviewHost host(152, 112);
    ASSERT_NE(host.window(), nullptr);
    Program program(L"/p " + std::to_wstring(reinterpret_cast<uintptr_t>(host.window())));
    HWND child = WaitForChild(host.window(), L"OrbSaverClass2");
    ASSERT_NE(child, nullptr) << "no preview child appeared";
    wchar_t title[64] = {};
    GetWindowTextW(child, title, 64);
    EXPECT_STREQ(title, L"Quorvane Screensaver Preview");
    RECT hostClient, childRect;
    GetClientRect(host.window(), &hostClient);
    GetClientRect(child, &childRect);
    EXPECT_EQ(childRect.right, hostClient.right);
    EXPECT_EQ(childRect.bottom, hostClient.bottom);
    // Keys and clicks in the preview change nothing.
    PostMessageW(child, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PumpFor(kSettleMs);
    EXPECT_TRUE(program.Running());

    DestroyWindow(host.window());
    ASSERT_TRUE(program.WaitForEnd(kQuickMs)) << "the preview outlived its host";
    EXPECT_EQ(program.ExitCode(), 0u);
}

// The child is made under the host's own DPI awareness context, whatever the host's awareness
// (app/preview_dpi.h). Wine keeps every window's context but draws at 96 dpi only, so the sizes
// stay the host's at every context here.
TEST(Preview, ChildTakesTheHostsDpiAwareness) {
    const struct {
        const char* what;
        DPI_AWARENESS_CONTEXT context;
    } hosts[] = {
        {"unaware", DPI_AWARENESS_CONTEXT_UNAWARE},
        {"system aware", DPI_AWARENESS_CONTEXT_SYSTEM_AWARE},
        {"per-monitor", DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE},
    };
    for (const auto& h : hosts) {
        const DPI_AWARENESS_CONTEXT own = SetThreadDpiAwarenessContext(h.context);
        ASSERT_NE(own, nullptr) << h.what;
        PreviewHost host(152, 112);
        SetThreadDpiAwarenessContext(own);
        ASSERT_NE(host.window(), nullptr) << h.what;
        const DPI_AWARENESS_CONTEXT hostContext = GetWindowDpiAwarenessContext(host.window());
        ASSERT_TRUE(AreDpiAwarenessContextsEqual(hostContext, h.context)) << h.what;

        Program program(L"/p " + std::to_wstring(reinterpret_cast<uintptr_t>(host.window())));
        HWND child = WaitForChild(host.window(), L"OrbSaverClass2");
        ASSERT_NE(child, nullptr) << h.what << ": no preview child appeared";
        EXPECT_TRUE(AreDpiAwarenessContextsEqual(GetWindowDpiAwarenessContext(child), hostContext))
            << h.what;
        RECT hostClient, childRect;
        GetClientRect(host.window(), &hostClient);
        GetClientRect(child, &childRect);
        EXPECT_EQ(childRect.right, hostClient.right) << h.what;
        EXPECT_EQ(childRect.bottom, hostClient.bottom) << h.what;

        DestroyWindow(host.window());
        ASSERT_TRUE(program.WaitForEnd(kQuickMs)) << h.what << ": the preview outlived its host";
        EXPECT_EQ(program.ExitCode(), 0u) << h.what;
    }
}

TEST(Modes, TestAndPasswordModesEndAtOnce) {
    for (const wchar_t* arguments : {L"/t", L"/a"}) {
        Program program(arguments);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.WaitForEnd(kQuickMs)) << arguments;
        EXPECT_EQ(program.ExitCode(), 0u) << arguments;
    }
}

}  // namespace
