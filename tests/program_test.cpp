// Starts the real Quorvane.exe (built next to this test) and watches what it does: how each
// option ends, the single-instance rule, and the start-up failure box.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/program_runner.h"

namespace {

using quorvane_test::kQuickMs;
using quorvane_test::Program;

// A hidden top-level window standing in for a running show or an open settings dialog.
class Marker {
public:
    Marker(const wchar_t* className, const wchar_t* title) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~Marker() { DestroyWindow(window_); }
    HWND window() const { return window_; }

private:
    HWND window_ = nullptr;
};

struct FindBox {
    DWORD processId;
    HWND box;
};

BOOL CALLBACK FindBoxOfProcess(HWND window, LPARAM param) {
    auto* find = reinterpret_cast<FindBox*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (owner == find->processId && std::wstring(className) == L"#32770") {
        find->box = window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForMessageBox(DWORD processId, DWORD timeoutMs) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 100) {
        FindBox find = {processId, nullptr};
        EnumWindows(FindBoxOfProcess, reinterpret_cast<LPARAM>(&find));
        // The box exists a moment before its caption and text are filled in.
        wchar_t title[8] = {};
        wchar_t text[8] = {};
        if (find.box != nullptr && GetWindowTextW(find.box, title, 8) > 0 &&
            GetDlgItemTextW(find.box, 0xFFFF, text, 8) > 0) {
            return find.box;
        }
        Sleep(100);
    }
    return nullptr;
}

std::wstring BoxText(HWND box) {
    // A message box keeps its text in a static control with id 0xFFFF.
    wchar_t text[256] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 256);
    return text;
}

std::wstring WindowTitle(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

TEST(Program, PasswordModeEndsAtOnceWithZero) {
    for (const wchar_t* arguments : {L"/a", L"-A 12"}) {
        Program program(arguments);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.WaitForEnd(kQuickMs)) << arguments;
        EXPECT_EQ(program.ExitCode(), 0u) << arguments;
    }
}

TEST(Program, RunningShowTakesOverEveryOption) {
    Marker show(L"OrbSaverClass", L"Quorvane Screensaver");
    ASSERT_NE(show.window(), nullptr);
    for (const wchar_t* arguments : {L"/s", L"", L"/c", L"/p 1234", L"/t", L"/a"}) {
        ShowWindow(show.window(), SW_HIDE);
        Program program(arguments);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.WaitForEnd(kQuickMs)) << "option '" << arguments << "' did not end";
        EXPECT_EQ(program.ExitCode(), 0u) << arguments;
        EXPECT_TRUE(IsWindowVisible(show.window())) << "the running show was not brought up";
    }
}

TEST(Program, OpenSettingsWindowTakesOverConfigAndTest) {
    Marker settings(L"QuorvaneTestDialog", L"Quorvane v1.0 configuration");
    ASSERT_NE(settings.window(), nullptr);
    for (const wchar_t* arguments : {L"/c", L"/t", L"-c:77"}) {
        ShowWindow(settings.window(), SW_HIDE);
        Program program(arguments);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.WaitForEnd(kQuickMs)) << arguments;
        EXPECT_EQ(program.ExitCode(), 0u) << arguments;
        EXPECT_TRUE(IsWindowVisible(settings.window())) << arguments;
    }
}

// A preview host that does not exist: the preview window cannot be made, so the start fails with
// the box, then ends in order with exit code 0 once the user has read it.
TEST(Program, WindowFailureShowsTheBoxThenEndsWithZero) {
    Program program(L"/p 1234");
    ASSERT_TRUE(program.started());
    HWND box = WaitForMessageBox(program.id(), kQuickMs);
    ASSERT_NE(box, nullptr) << "no message box appeared";
    EXPECT_EQ(WindowTitle(box), L"Quorvane Screensaver");
    EXPECT_EQ(BoxText(box), L"Initialization failed...");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(program.WaitForEnd(kQuickMs));
    EXPECT_EQ(program.ExitCode(), 0u);
}

}  // namespace
