// The stub program (Quorvane.scr) under Wine: a full-screen run starts the main program from the
// system directory and lasts exactly as long as it; the other modes are its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings_store.h"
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

// The run's music files (the audio library and the music) made since `since`.
std::vector<std::wstring> MusicFilesSince(ULARGE_INTEGER since) {
    std::vector<std::wstring> files;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    for (const wchar_t* pattern : {L"bas*.tmp", L"mus*.tmp*"}) {
        WIN32_FIND_DATAW found = {};
        HANDLE search = FindFirstFileW((std::wstring(temp) + pattern).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do {
            const FILETIME& t = found.ftLastWriteTime;
            const ULARGE_INTEGER written{{t.dwLowDateTime, t.dwHighDateTime}};
            if (written.QuadPart >= since.QuadPart)
                files.push_back(std::wstring(temp) + found.cFileName);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return files;
}

// The show takes the foreground from the stub (keys must reach it, not the program behind), and
// it ends with the stub however the stub ends: a killed stub leaves no full-screen show behind,
// and the show ends in order, so nothing of its music is left either.
TEST(Stub, ShowTakesTheForegroundAndEndsInOrderWhenTheStubIsKilled) {
    InstalledMain main;
    ASSERT_TRUE(main.installed());
    SetSettingInt(kSettingsSection, kSettingPlayMusic, 0);  // music on
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    const ULARGE_INTEGER startedAt{{now.dwLowDateTime, now.dwHighDateTime}};
    Program stub(L"/s", kStub);
    ASSERT_TRUE(stub.started());
    HWND show = WaitForShowWindow(stub.id());
    ASSERT_NE(show, nullptr) << "the main program's run did not appear";
    DWORD showId = 0;
    GetWindowThreadProcessId(show, &showId);
    HANDLE showProcess = OpenProcess(
        SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, showId);
    ASSERT_NE(showProcess, nullptr);
    for (int i = 0; i < 100 && GetForegroundWindow() != show; ++i)
        PumpFor(50);
    EXPECT_EQ(GetForegroundWindow(), show) << "the show did not take the foreground";
    // The music starts with the first frame, after loading: from then on a hard end would leave
    // its files behind (the library, the music's unique name and the music, ".mo3").
    const auto musicPlays = [&] {
        for (const std::wstring& file : MusicFilesSince(startedAt)) {
            if (file.size() > 4 && file.compare(file.size() - 4, 4, L".mo3") == 0)
                return true;
        }
        return false;
    };
    for (DWORD waited = 0; waited < kRunEndMs && !musicPlays(); waited += 200)
        PumpFor(200);
    EXPECT_TRUE(musicPlays()) << "the show's music did not start";

    TerminateProcess(OpenProcess(PROCESS_TERMINATE, FALSE, stub.id()), 1);
    const bool showEnded = quorvane_test::WaitPumping(showProcess, kQuickMs);
    DWORD code = STILL_ACTIVE;
    if (!showEnded)
        TerminateProcess(showProcess, 99);
    GetExitCodeProcess(showProcess, &code);
    CloseHandle(showProcess);
    EXPECT_TRUE(showEnded) << "the show outlived the killed stub";
    EXPECT_EQ(code, 0u);
    const std::vector<std::wstring> left = MusicFilesSince(startedAt);
    EXPECT_TRUE(left.empty()) << "the show was ended before it could clean up: " << left.size()
                              << " music files left";
    // What a failed run left is this test's to remove, so later checks start clean.
    for (const std::wstring& file : left)
        DeleteFileW(file.c_str());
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
