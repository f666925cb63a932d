// StartMusic and StopMusic with the real resources (the built audio library and the composed
// music, embedded in this test as in the program): the temporary files they make and remove, and
// the output volume during and after a run. Under Wine the tests' ALSA null device gives the
// library a real waveOut output (tests/wine-env.sh).
#include "music/music.h"

#include <windows.h>

#include <mmsystem.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "audio/win/audio_api.h"

namespace {

std::wstring TempFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return folder;
}

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) {
        narrow += c < 128 ? static_cast<char>(c) : '?';
    }
    return narrow;
}

std::set<std::wstring> TempFiles(const wchar_t* pattern) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileW((TempFolder() + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        names.insert(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::set<std::wstring> Added(const std::set<std::wstring>& before,
                             const std::set<std::wstring>& after) {
    std::set<std::wstring> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::inserter(added, added.end()));
    return added;
}

// Every name the music could leave behind: "bas*" and "mus*" files.
std::set<std::wstring> OurTempFiles() {
    std::set<std::wstring> names = TempFiles(L"bas*");
    const std::set<std::wstring> musics = TempFiles(L"mus*");
    names.insert(musics.begin(), musics.end());
    return names;
}

std::vector<uint8_t> FileBytes(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    bytes.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    return bytes;
}

std::vector<uint8_t> ResourceBytes(const wchar_t* name) {
    HRSRC resource = FindResourceW(nullptr, name, RT_RCDATA);
    if (resource == nullptr) {
        return {};
    }
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, resource)));
    return std::vector<uint8_t>(bytes, bytes + SizeofResource(nullptr, resource));
}

// The audio library StartMusic loaded: the module of this process that lives in the temporary
// folder under a "bas" name.
HMODULE RunningLibrary() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
    MODULEENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    HMODULE library = nullptr;
    for (BOOL more = Module32FirstW(snapshot, &entry); more;
         more = Module32NextW(snapshot, &entry)) {
        if (_wcsnicmp(entry.szModule, L"bas", 3) == 0) {
            library = entry.hModule;
        }
    }
    CloseHandle(snapshot);
    return library;
}

template <typename Fn>
Fn EntryPoint(HMODULE library, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The volume a freshly opened output of the library has: the built DLL, loaded on its own.
DWORD FreshOutputVolume() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dll(path);
    dll = dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"QuorvaneAudio.dll";
    HMODULE library = LoadLibraryW(dll.c_str());
    if (library == nullptr) {
        return kAudioVolumeError;
    }
    EntryPoint<AudioInitFn>(library, kAudioInitName)(kAudioDefaultDevice, 44100, 0, nullptr,
                                                     nullptr);
    const DWORD volume = EntryPoint<AudioGetVolumeFn>(library, kAudioGetVolumeName)();
    EntryPoint<AudioFreeFn>(library, kAudioFreeName)();
    FreeLibrary(library);
    return volume;
}

// Another output of this process, standing for other programs' sound.
class OtherOutput {
  public:
    OtherOutput() {
        WAVEFORMATEX format = {};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = 44100;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 4;
        format.nAvgBytesPerSec = 44100 * 4;
        if (waveOutOpen(&wave_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            wave_ = nullptr;
        }
    }
    ~OtherOutput() {
        if (wave_ != nullptr) {
            waveOutClose(wave_);
        }
    }
    bool open() const { return wave_ != nullptr; }
    DWORD volume() const {
        DWORD level = 0;
        waveOutGetVolume(wave_, &level);
        return level;
    }
    void set(DWORD level) { waveOutSetVolume(wave_, level); }

  private:
    HWAVEOUT wave_ = nullptr;
};

TEST(Music, VolumeIsTheSettingDuringTheRunAndTheFormerOneAfterIt) {
    ASSERT_GT(waveOutGetNumDevs(), 0u) << "no waveOut device: is the ALSA null device set up?";
    const DWORD before = FreshOutputVolume();
    ASSERT_LE(before, 100u);
    OtherOutput other;
    ASSERT_TRUE(other.open());
    other.set(0x40004000);

    for (uint32_t volume : {0u, 37u, 100u}) {
        SCOPED_TRACE(volume);
        ASSERT_TRUE(StartMusic(volume));
        HMODULE running = RunningLibrary();
        ASSERT_NE(running, nullptr);
        EXPECT_EQ(EntryPoint<AudioGetVolumeFn>(running, kAudioGetVolumeName)(), volume);
        EXPECT_EQ(other.volume(), 0x40004000u) << "the run changed another output";

        // A reference of this test's own keeps the library loaded past StopMusic, so the volume
        // StopMusic left in it can be read: an output opened again starts at the library's last
        // volume, which must be the one from before the run.
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(running, path, MAX_PATH);
        HMODULE held = LoadLibraryW(path);
        ASSERT_EQ(held, running);
        StopMusic();
        ASSERT_TRUE(EntryPoint<AudioInitFn>(held, kAudioInitName)(kAudioDefaultDevice, 44100, 0,
                                                                  nullptr, nullptr));
        EXPECT_EQ(EntryPoint<AudioGetVolumeFn>(held, kAudioGetVolumeName)(), before);
        EntryPoint<AudioFreeFn>(held, kAudioFreeName)();
        FreeLibrary(held);
        DeleteFileW(path);  // StopMusic could not delete it while this test held it
        EXPECT_EQ(other.volume(), 0x40004000u);
    }
    EXPECT_EQ(FreshOutputVolume(), before);
}

// Starts a helper program beside this test and returns its exit code, or -1 when it does not end.
DWORD RunHelper(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring commandLine(path);
    commandLine =
        L"\"" + commandLine.substr(0, commandLine.find_last_of(L"\\/") + 1) + name + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return static_cast<DWORD>(-2);
    }
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        TerminateProcess(process.hProcess, 99);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST(Music, AnUnpackFailureGoesOnWithoutMusicAndLeavesNoFile) {
    for (const wchar_t* helper :
         {L"music_unpack_no_resources.exe", L"music_unpack_library_only.exe",
          L"music_unpack_broken_library.exe"}) {
        SCOPED_TRACE(Narrow(helper));
        const std::set<std::wstring> before = OurTempFiles();
        EXPECT_EQ(RunHelper(helper), 4u)
            << "0: it ended inside StartMusic; 3: StartMusic claimed music; -1: it did not end";
        for (const std::wstring& name : Added(before, OurTempFiles())) {
            ADD_FAILURE() << "left in the temporary folder: " << Narrow(name);
        }
    }
}

TEST(Music, RunUnpacksBothFilesAndRemovesThemAtTheEnd) {
    const std::vector<uint8_t> dll = ResourceBytes(L"BASS_DLL");
    const std::vector<uint8_t> music = ResourceBytes(L"MUSIC_FILE");
    ASSERT_FALSE(dll.empty());
    ASSERT_FALSE(music.empty());
    const std::set<std::wstring> before = OurTempFiles();

    ASSERT_TRUE(StartMusic(50));
    const std::set<std::wstring> libraries = Added(before, TempFiles(L"bas*.tmp"));
    const std::set<std::wstring> musics = Added(before, TempFiles(L"mus*.tmp.mo3"));
    ASSERT_EQ(libraries.size(), 1u);
    ASSERT_EQ(musics.size(), 1u);
    const std::wstring musicName = *musics.begin();
    // ".mo3" appended to the unique name the system made.
    const std::wstring uniqueName = musicName.substr(0, musicName.size() - 4);
    EXPECT_EQ(TempFiles(uniqueName.c_str()).size(), 1u) << "the reserved name is kept";
    EXPECT_EQ(FileBytes(TempFolder() + *libraries.begin()), dll);
    EXPECT_EQ(FileBytes(TempFolder() + musicName), music);
    EXPECT_NE(RunningLibrary(), nullptr);

    StopMusic();
    EXPECT_EQ(RunningLibrary(), nullptr) << "the library stays loaded";
    const std::set<std::wstring> left = Added(before, OurTempFiles());
    for (const std::wstring& name : left) {
        ADD_FAILURE() << "left in the temporary folder: " << Narrow(name);
    }
}

// A "winmm.dll" beside a copy of the program (in Downloads, say) is never the one the unpacked
// audio library gets: its imports come from the system directory. Wine prefers its own library
// to any file unless the load order says "native first", which is what Windows' search order
// does for winmm.dll (no known DLL); its own test entry runs this case so.
TEST(Music, PlantedWinmmBesideTheProgramIsNotLoaded) {
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
        wchar_t order[256] = {};
        GetEnvironmentVariableW(L"WINEDLLOVERRIDES", order, 256);
        if (wcsstr(order, L"winmm=n,b") == nullptr)
            GTEST_SKIP() << "under Wine only with WINEDLLOVERRIDES winmm=n,b";
    }
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring here(self);
    here.resize(here.find_last_of(L"\\/") + 1);
    const std::wstring folder = TempFolder() + L"quorvane-downloads-music";
    const std::wstring mark = TempFolder() + L"quorvane-planted-winmm-loaded";
    const std::wstring copy = folder + L"\\music_start_stop.exe";
    CreateDirectoryW(folder.c_str(), nullptr);
    DeleteFileW(mark.c_str());
    ASSERT_TRUE(CopyFileW((here + L"..\\planted\\winmm.dll").c_str(),
                          (folder + L"\\winmm.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((here + L"music_start_stop.exe").c_str(), copy.c_str(), FALSE));
    const std::set<std::wstring> before = OurTempFiles();

    std::wstring commandLine = L"\"" + copy + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // Started in the copy's folder, as a double click in Downloads would.
    ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &startup, &process));
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_TRUE(code == 5 || code == 6) << "the helper ended with " << code;
    EXPECT_EQ(GetFileAttributesW(mark.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the audio library took the planted winmm.dll";
    for (const std::wstring& name : Added(before, OurTempFiles()))
        ADD_FAILURE() << "left in the temporary folder: " << Narrow(name);
    DeleteFileW(mark.c_str());
    DeleteFileW(copy.c_str());
    DeleteFileW((folder + L"\\winmm.dll").c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
