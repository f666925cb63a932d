// The stub program (Quorvane.scr) under Wine: a full-screen run starts the main program from the
// system directory and lasts exactly as long as it; the other modes are its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/program_runner.h"

namespace {

using quorvane_test::kQuickMs;
using quorvane_test::Program;
using quorvane_test::ProgramPath;
using quorvane_test::PumpFor;

constexpr wchar_t kStub[] = L"Quorvane.scr";
// The main program's full-screen run loads its whole scene before it reads input.
constexpr DWORD kRunEndMs = 120000;

std::wstring InstalledMainProgram() {
    wchar_t directory[MAX_PATH] = {};
    GetSystemDirectoryW(directory, MAX_PATH);
    return std::wstring(directory) + L"\\Quorvane.exe";
}

// Puts the freshly built main program where the stub expects it, and takes it away again.
class InstalledMain {
  public:
    InstalledMain() : path_(InstalledMainProgram()) {
        installed_ = CopyFileW(ProgramPath().c_str(), path_.c_str(), FALSE) != 0;
    }
    ~InstalledMain() { DeleteFileW(path_.c_str()); }
    bool installed() const { return installed_; }

  private:
    std::wstring path_;
    bool installed_ = false;
};

// The full-screen window of a process other than `notOf`.
HWND WaitForShowWindow(DWORD notOf) {
    for (DWORD waited = 0; waited < kQuickMs; waited += 50) {
        HWND window = FindWindowW(L"OrbSaverClass", L"Quorvane Screensaver");
        DWORD owner = 0;
        if (window != nullptr && GetWindowThreadProcessId(window, &owner) && owner != notOf)
            return window;
        PumpFor(50);
    }
    return nullptr;
}

TEST(Stub, FullScreenRunStartsTheMainProgramAndWaitsForIt) {
    InstalledMain main;
    ASSERT_TRUE(main.installed()) << "could not copy Quorvane.exe into the system directory";
    Program stub(L"/s", kStub);
    ASSERT_TRUE(stub.started());
    HWND show = WaitForShowWindow(stub.id());
    ASSERT_NE(show, nullptr) << "the main program's run did not appear";
    PumpFor(1000);
    EXPECT_TRUE(stub.Running()) << "the stub did not wait for the main program";

    // A second start of the stub while the run is on screen gives way at once.
    Program second(L"/c", kStub);
    ASSERT_TRUE(second.WaitForEnd(kQuickMs));
    EXPECT_EQ(second.ExitCode(), 0u);

    PostMessageW(show, WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_TRUE(stub.WaitForEnd(kRunEndMs)) << "the stub outlived the main program";
    EXPECT_EQ(stub.ExitCode(), 0u);
}

// The show takes the foreground from the stub (keys must reach it, not the program behind), and
// it ends with the stub however the stub ends: a killed stub leaves no full-screen show behind.
TEST(Stub, ShowTakesTheForegroundAndEndsWhenTheStubIsKilled) {
    InstalledMain main;
    ASSERT_TRUE(main.installed());
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    const ULARGE_INTEGER startedAt{{now.dwLowDateTime, now.dwHighDateTime}};
    Program stub(L"/s", kStub);
    ASSERT_TRUE(stub.started());
    HWND show = WaitForShowWindow(stub.id());
    ASSERT_NE(show, nullptr) << "the main program's run did not appear";
    DWORD showId = 0;
    GetWindowThreadProcessId(show, &showId);
    HANDLE showProcess = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, showId);
    ASSERT_NE(showProcess, nullptr);
    for (int i = 0; i < 100 && GetForegroundWindow() != show; ++i)
        PumpFor(50);
    EXPECT_EQ(GetForegroundWindow(), show) << "the show did not take the foreground";

    TerminateProcess(OpenProcess(PROCESS_TERMINATE, FALSE, stub.id()), 1);
    const bool showEnded = quorvane_test::WaitPumping(showProcess, kQuickMs);
    if (!showEnded)
        TerminateProcess(showProcess, 99);
    CloseHandle(showProcess);
    EXPECT_TRUE(showEnded) << "the show outlived the killed stub";
    // A show ended that hard cannot clean up after itself: the files of its music are this
    // test's to remove, so later checks of the temporary folder start clean.
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    for (const wchar_t* pattern : {L"bas*.tmp", L"mus*.tmp*"}) {
        WIN32_FIND_DATAW found = {};
        HANDLE search = FindFirstFileW((std::wstring(temp) + pattern).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do {
            const FILETIME& t = found.ftLastWriteTime;
            ULARGE_INTEGER written{{t.dwLowDateTime, t.dwHighDateTime}};
            if (written.QuadPart >= startedAt.QuadPart)
                DeleteFileW((std::wstring(temp) + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
}

TEST(Stub, MissingMainProgramEndsQuietly) {
    DeleteFileW(InstalledMainProgram().c_str());
    for (const wchar_t* arguments : {L"/s", L""}) {
        Program stub(arguments, kStub);
        ASSERT_TRUE(stub.WaitForEnd(kQuickMs)) << arguments;
        EXPECT_EQ(stub.ExitCode(), 0u) << arguments;
        EXPECT_EQ(stub.WaitForWindow(L"#32770", nullptr, 500), nullptr) << "a message appeared";
    }
}

TEST(Stub, SettingsAndPreviewAreItsOwn) {
    Program settings(L"/c", kStub);
    HWND dialog = settings.WaitForWindow(L"#32770", L"Quorvane v1.0");
    ASSERT_NE(dialog, nullptr) << "the stub showed no settings dialog";
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(settings.WaitForEnd(kQuickMs));
    EXPECT_EQ(settings.ExitCode(), 0u);

    Program test(L"/t", kStub);
    ASSERT_TRUE(test.WaitForEnd(kQuickMs));
    EXPECT_EQ(test.ExitCode(), 0u);
}

}  // namespace
