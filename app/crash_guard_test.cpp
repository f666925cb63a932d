// A saver run that faults inside a frame (crash_run_main.cpp, with the program's music
// resources) still undoes what the run did: the process ends with code 0, the system's
// screen-saver flag is off and no temporary file of the music is left. The helper gets a
// temporary folder of its own, so other runs' files cannot blur the picture.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "settings/settings_store.h"

namespace {

std::wstring Beside(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path);
    return text.substr(0, text.find_last_of(L"\\/") + 1) + name;
}

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// The system's screen-saver flag as a fresh process reads it (under Wine a process keeps the
// value it read first).
bool ScreenSaverFlag() {
    std::wstring commandLine = L"\"" + Beside(L"crash_run.exe") + L"\" flag";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    WaitForSingleObject(process.hProcess, 10000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 1;
}

// This process's environment with TMP and TEMP pointing at `folder`.
std::vector<wchar_t> EnvironmentWithTemp(const std::wstring& folder) {
    std::vector<wchar_t> block;
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* p = strings; *p; p += wcslen(p) + 1) {
        const std::wstring entry(p);
        if (_wcsnicmp(p, L"TMP=", 4) == 0 || _wcsnicmp(p, L"TEMP=", 5) == 0)
            continue;
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    }
    FreeEnvironmentStringsW(strings);
    for (const std::wstring& entry : {L"TMP=" + folder, L"TEMP=" + folder}) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

// Music on for the helper's run, and the setting put back afterwards.
class MusicOn {
  public:
    MusicOn() : had_(GetSettingString(kSettingsSection, kSettingPlayMusic, old_, sizeof old_)) {
        SetSettingInt(kSettingsSection, kSettingPlayMusic, 0);
    }
    ~MusicOn() {
        if (had_)
            SetSettingString(kSettingsSection, kSettingPlayMusic, old_);
    }

  private:
    char old_[kSettingTextSize] = {};
    bool had_;
};

TEST(CrashGuard, FaultInsideAFrameEndsWithCodeZeroFlagOffAndNoFileLeft) {
    MusicOn music;
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    const std::wstring folder = std::wstring(base) + L"quorvane-crash-run";
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const std::wstring& name : FilesIn(folder))
        DeleteFileW((folder + L"\\" + name).c_str());
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);

    std::wstring commandLine = L"\"" + Beside(L"crash_run.exe") + L"\"";
    std::vector<wchar_t> environment = EnvironmentWithTemp(folder);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE,
                               CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup,
                               &process));

    // Before the fault: the run has set the flag and unpacked the music into its folder.
    size_t filesDuringRun = 0;
    for (int i = 0; i < 100 && filesDuringRun < 3; ++i) {
        WaitForSingleObject(process.hProcess, 10);
        filesDuringRun = std::max(filesDuringRun, FilesIn(folder).size());
    }
    const bool flagDuringRun = ScreenSaverFlag();
    const bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    if (!ended)
        TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    ASSERT_TRUE(ended) << "the faulting run did not end";
    EXPECT_GE(filesDuringRun, 3u) << "the run never unpacked its music";
    EXPECT_TRUE(flagDuringRun) << "the run never set the screen-saver flag";
    EXPECT_EQ(code, 0u) << "3: Run came back; anything else: the fault ended the process";
    EXPECT_FALSE(ScreenSaverFlag()) << "the screen-saver flag was left on";
    for (const std::wstring& name : FilesIn(folder))
        ADD_FAILURE() << "left behind: " << std::string(name.begin(), name.end());
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
