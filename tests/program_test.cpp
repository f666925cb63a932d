// Starts the real Quorvane.exe (built next to this test) and watches what it does: how each
// option ends, the single-instance rule, and the start-up failure box.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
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
        window_ = CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                  nullptr, wc.hInstance, nullptr);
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

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text)
        narrow += c < 128 ? static_cast<char>(c) : '?';
    return narrow;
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

// A preview with no window to paint into would never end: the settings box starts a preview on
// every change of selection, so each stale handle would leave a hidden process behind. Both
// programs end at once, with code 0 and without a message (a box would keep them alive).
TEST(Program, PreviewWithoutAHostWindowEndsAtOnceQuietly) {
    HWND gone = CreateWindowExW(0, L"STATIC", L"gone", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    const std::wstring stale = L"/p " + std::to_wstring(reinterpret_cast<uintptr_t>(gone));
    for (const wchar_t* program : {L"Quorvane.exe", L"Quorvane.scr"}) {
        for (const std::wstring& arguments :
             {stale, std::wstring(L"/p 1234"), std::wstring(L"/p"), std::wstring(L"/p 0")}) {
            Program preview(arguments, program);
            ASSERT_TRUE(preview.started());
            const bool ended = preview.WaitForEnd(kQuickMs);
            HWND box = ended ? nullptr : WaitForMessageBox(preview.id(), 100);
            ASSERT_TRUE(ended) << "still running: " << Narrow(program) << " " << Narrow(arguments)
                               << (box != nullptr ? ", showing \"" + Narrow(BoxText(box)) + "\""
                                                  : std::string());
            EXPECT_EQ(preview.ExitCode(), 0u) << Narrow(program) << " " << Narrow(arguments);
        }
    }
}

// The settings dialog of a running copy (main program or stub) is found by what it is, the
// dialog class with the caption both templates carry in a process of this program, and is
// brought forward instead of a second dialog being opened.
TEST(Program, SecondSettingsStartBringsTheOpenDialogForward) {
    Program first(L"/c");
    HWND dialog = first.WaitForWindow(L"#32770", L"Quorvane v1.0");
    ASSERT_NE(dialog, nullptr) << "no settings dialog";
    Marker elsewhere(L"QuorvaneTestFront", L"another program");
    ShowWindow(elsewhere.window(), SW_SHOW);
    const struct {
        const wchar_t* program;
        const wchar_t* arguments;
    } seconds[] = {{L"Quorvane.exe", L"/c"}, {L"Quorvane.scr", L"/c"}, {L"Quorvane.exe", L"/t"}};
    for (const auto& s : seconds) {
        SetForegroundWindow(elsewhere.window());
        Program second(s.arguments, s.program);
        ASSERT_TRUE(second.WaitForEnd(kQuickMs))
            << Narrow(s.program) << " " << Narrow(s.arguments) << " opened a second dialog";
        EXPECT_EQ(second.ExitCode(), 0u);
        EXPECT_EQ(GetForegroundWindow(), dialog)
            << Narrow(s.program) << " " << Narrow(s.arguments) << " did not bring it forward";
    }
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(first.WaitForEnd(kQuickMs));
}

// A window of another program that happens to look like the dialog is not this program's.
TEST(Program, LookalikeDialogOfAnotherProgramDoesNotCount) {
    // An in-memory dialog template: style, extended style, no controls, position and size, no
    // menu, the default class, then the caption.
    alignas(4) WORD words[64] = {};
    const DWORD style = WS_POPUP | WS_CAPTION;
    words[0] = LOWORD(style);
    words[1] = HIWORD(style);
    words[7] = 100;  // width
    words[8] = 40;   // height
    wcscpy(reinterpret_cast<wchar_t*>(&words[11]), L"Quorvane v1.0");
    HWND own = CreateDialogIndirectParamW(
        nullptr, reinterpret_cast<DLGTEMPLATE*>(words), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
    ASSERT_NE(own, nullptr);
    Program settings(L"/c");
    HWND dialog = settings.WaitForWindow(L"#32770", L"Quorvane v1.0");
    EXPECT_NE(dialog, nullptr) << "the program gave way to a dialog that is not its own";
    if (dialog != nullptr)
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(settings.WaitForEnd(kQuickMs));
    DestroyWindow(own);
}

// A "d3d9.dll" beside a copy of the program (in Downloads, say) is never the one that runs: the
// runtime comes from the system directory. The settings mode loads it for its antialiasing test.
TEST(Program, PlantedDirect3DBesideTheProgramIsNotLoaded) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"quorvane-downloads";
    const std::wstring mark = std::wstring(temp) + L"quorvane-planted-d3d9-loaded";
    CreateDirectoryW(folder.c_str(), nullptr);
    DeleteFileW(mark.c_str());
    const std::wstring here = quorvane_test::ProgramPath(L"");
    const std::wstring planted = here + L"..\\planted\\d3d9.dll";
    ASSERT_TRUE(CopyFileW(planted.c_str(), (folder + L"\\d3d9.dll").c_str(), FALSE));
    // Wine prefers its own runtime to any file unless its load order says "native first", which
    // is what Windows' search order does for d3d9.dll; its own test entry runs this case so.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
        wchar_t order[256] = {};
        GetEnvironmentVariableW(L"WINEDLLOVERRIDES", order, 256);
        if (wcsstr(order, L"d3d9=n,b") == nullptr)
            GTEST_SKIP() << "under Wine only with WINEDLLOVERRIDES d3d9=n,b";
    }
    for (const wchar_t* program : {L"Quorvane.exe", L"Quorvane.scr"}) {
        const std::wstring copy = folder + L"\\" + program;
        ASSERT_TRUE(CopyFileW((here + program).c_str(), copy.c_str(), FALSE));
        std::wstring commandLine = L"\"" + copy + L"\" /c";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        // Started in the copy's folder, as a double click in Downloads would.
        ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                   folder.c_str(), &startup, &process));
        HWND dialog = nullptr;
        for (int i = 0; i < 400 && dialog == nullptr; ++i) {
            quorvane_test::PumpFor(50);
            HWND candidate = nullptr;
            while ((candidate = FindWindowExW(nullptr, candidate, L"#32770", L"Quorvane v1.0"))) {
                DWORD owner = 0;
                GetWindowThreadProcessId(candidate, &owner);
                if (owner == process.dwProcessId)
                    dialog = candidate;
            }
        }
        EXPECT_NE(dialog, nullptr) << Narrow(program) << ": no settings dialog";
        if (dialog != nullptr)
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        if (!quorvane_test::WaitPumping(process.hProcess, kQuickMs))
            TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_EQ(GetFileAttributesW(mark.c_str()), INVALID_FILE_ATTRIBUTES)
            << Narrow(program) << " loaded the planted d3d9.dll";
        DeleteFileW(mark.c_str());
        DeleteFileW(copy.c_str());
    }
    DeleteFileW((folder + L"\\d3d9.dll").c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

namespace {

// Keys that reached the window standing in for another program.
int keysElsewhere = 0;

LRESULT CALLBACK CountKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN)
        ++keysElsewhere;
    return DefWindowProcW(window, message, wParam, lParam);
}

void PressKey(WORD key) {
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[1].ki.wVk = key;
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

}  // namespace

// A run that is left in the background (another window took the foreground) still ends on the
// user's first key, though the key itself goes to that other window. The foreground is taken
// while the show is still loading: under Wine a full-screen run that loses the foreground once it
// draws soon ends by itself, key or not, which would hide whether the key was heard.
TEST(Program, ShowInTheBackgroundEndsOnAKey) {
    Program show(L"/s");
    ASSERT_TRUE(show.started());
    HWND showWindow = show.WaitForWindow(L"OrbSaverClass", L"Quorvane Screensaver");
    ASSERT_NE(showWindow, nullptr) << "no full-screen window";

    WNDCLASSW wc = {};
    wc.lpfnWndProc = CountKeys;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuorvaneTestElsewhere";
    RegisterClassW(&wc);
    HWND elsewhere =
        CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"another program", WS_POPUP | WS_VISIBLE,
                        0, 0, 200, 100, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(elsewhere, nullptr);
    for (int i = 0; i < 100 && GetForegroundWindow() != elsewhere; ++i) {
        SetForegroundWindow(elsewhere);
        quorvane_test::PumpFor(50);
    }
    ASSERT_EQ(GetForegroundWindow(), elsewhere) << "could not take the foreground from the show";

    keysElsewhere = 0;
    PressKey(VK_SPACE);
    // The show reads its input once loading is over.
    const bool ended = show.WaitForEnd(120000);
    EXPECT_GT(keysElsewhere, 0) << "the key did not go to the foreground window";
    EXPECT_TRUE(ended) << "the run in the background did not end on the key";
    if (ended) {
        EXPECT_EQ(show.ExitCode(), 0u);
    }
    DestroyWindow(elsewhere);
}
