// QuorvaneAudio.dll as the program uses it: loaded with LoadLibrary from the build folder, its
// entry points looked up by name. Under Wine the tests' ALSA null device (tests/wine-env.sh)
// gives one waveOut device, so the output really opens and its volume can be read and set.
#include <windows.h>

#include <mmsystem.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "audio/win/audio_api.h"
#include "audio/win/module_fixture.h"

namespace {

// Drives the DLL through function pointers looked up afresh for each test, so loading, use,
// freeing and unloading are all exercised. SetUp loads the library and fills the pointers; a test
// then opens an output with InitDefault before it loads music, plays it or changes the volume, and
// TearDown frees the output before unloading. The output, its volume and the music handles live
// inside the library, so the order of calls in a test matters: later expectations rest on the
// state earlier calls left. The free helpers watch from outside, through the export table, the
// process's thread count and temporary files.
std::wstring BesideThisProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path);
    return text.substr(0, text.find_last_of(L"\\/") + 1) + name;
}

// Every name in a loaded module's export directory.
std::set<std::string> ExportNames(HMODULE module) {
    // A module handle is the image's base address and the header offsets count from it, so the
    // tables are read in place, without opening the file.
    const auto* base = reinterpret_cast<const uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    std::set<std::string> names;
    // An entry with address 0 would otherwise have the DOS header read as an export directory.
    if (entry.Size == 0) {
        return names;
    }
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    // Exports that have only an ordinal are not in this table. The names are copied, so the set
    // stays valid after the module is unloaded.
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        names.insert(reinterpret_cast<const char*>(base + nameOffsets[i]));
    }
    return names;
}

// Tests compare this count before and after a call to see the feeder thread come and go; only the
// difference matters, not the number itself.
DWORD ThreadCount() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {};
    // Thread32First fails unless the structure's size is filled in first.
    entry.dwSize = sizeof entry;
    DWORD count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        // A thread snapshot covers the whole system whatever process id it is given, so other
        // processes' threads are left out here; the comparison adds 1 or 0.
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    }
    CloseHandle(snapshot);
    return count;
}

// Returns the full path of a file in the temp folder. A leftover of the same name is overwritten,
// and the caller deletes the file when done.
std::wstring WriteTempFile(const wchar_t* name, const std::vector<uint8_t>& bytes) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // The file was opened with no sharing, so the library could not open it while this handle
    // lived.
    CloseHandle(file);
    return path;
}

// Converts to the process's ANSI code page. Characters that page lacks are replaced, so the result
// names the file only when the whole path can be spelled in it.
std::string Narrow(const std::wstring& text) {
    char buffer[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

class AudioDll : public ::testing::Test {
  protected:
    void SetUp() override {
        // A full path keeps the loader from picking a DLL of the same name elsewhere in its search
        // order.
        dll_ = LoadLibraryW(BesideThisProgram(L"QuorvaneAudio.dll").c_str());
        ASSERT_NE(dll_, nullptr) << "QuorvaneAudio.dll did not load";
        init_ = Find<AudioInitFn>(kAudioInitName);
        getVolume_ = Find<AudioGetVolumeFn>(kAudioGetVolumeName);
        setVolume_ = Find<AudioSetVolumeFn>(kAudioSetVolumeName);
        musicLoad_ = Find<AudioMusicLoadFn>(kAudioMusicLoadName);
        play_ = Find<AudioChannelPlayFn>(kAudioChannelPlayName);
        stop_ = Find<AudioStopFn>(kAudioStopName);
        free_ = Find<AudioFreeFn>(kAudioFreeName);
        ASSERT_TRUE(init_ && getVolume_ && setVolume_ && musicLoad_ && play_ && stop_ && free_);
    }
    void TearDown() override {
        // TearDown also runs after SetUp has failed, when the library or a single entry point may
        // be missing.
        if (dll_ != nullptr) {
            if (free_ != nullptr) {
                // The result is ignored because a test may have freed the output already. This
                // must precede FreeLibrary, since an open output has a thread running the DLL's
                // code.
                free_();
            }
            FreeLibrary(dll_);
        }
    }
    template <typename Fn>
    Fn Find(const char* name) {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll_, name)));
    }
    // The music-load test depends on this rate: it expects 44100 to be accepted and 22050 refused.
    bool InitDefault() { return init_(kAudioDefaultDevice, 44100, 0, nullptr, nullptr) != 0; }

    HMODULE dll_ = nullptr;
    AudioInitFn init_ = nullptr;
    AudioGetVolumeFn getVolume_ = nullptr;
    AudioSetVolumeFn setVolume_ = nullptr;
    AudioMusicLoadFn musicLoad_ = nullptr;
    AudioChannelPlayFn play_ = nullptr;
    AudioStopFn stop_ = nullptr;
    AudioFreeFn free_ = nullptr;
};

// Comparing whole sets catches an extra or missing name as well as a decorated one, such as
// _BASS_Stop@0 in a 32-bit build.
TEST_F(AudioDll, ExportsExactlyItsEntryPointsUndecorated) {
    const std::set<std::string> expected = {"BASS_Init",      "BASS_GetVolume",   "BASS_SetVolume",
                                            "BASS_MusicLoad", "BASS_ChannelPlay", "BASS_Stop",
                                            "BASS_Free",      "BASS_Pause",       "BASS_Start"};
    EXPECT_EQ(ExportNames(dll_), expected);
}

TEST_F(AudioDll, WithoutAnOutputEveryCallFailsQuietly) {
    const std::vector<uint8_t> mod = quorvane_test::TinyMod();
    // Never initialised, then after refused devices: one that does not exist, "no sound" (0),
    // and a negative number other than the default's.
    constexpr int kNoInit = 1000;
    // kNoInit has to come first, while the library is still untouched; the later rounds show that
    // a refused Init leaves it in the same state.
    for (int device : {kNoInit, 99, 0, -2}) {
        SCOPED_TRACE(device);
        if (device != kNoInit) {
            EXPECT_FALSE(init_(device, 44100, 0, nullptr, nullptr));
        }
        EXPECT_EQ(getVolume_(), kAudioVolumeError);
        EXPECT_FALSE(setVolume_(50));
        EXPECT_EQ(musicLoad_(TRUE, mod.data(), 0, static_cast<DWORD>(mod.size()), 0, 0), 0u);
        EXPECT_FALSE(play_(1, FALSE));
        EXPECT_FALSE(stop_());
        EXPECT_FALSE(free_());
    }
    EXPECT_FALSE(init_(kAudioDefaultDevice, 1000, 0, nullptr, nullptr)) << "a rate out of range";
}

TEST_F(AudioDll, VolumeIsSetAndReadInPercentOnItsOwnOutput) {
    ASSERT_GT(waveOutGetNumDevs(), 0u) << "no waveOut device: is the ALSA null device set up?";
    ASSERT_TRUE(InitDefault());
    EXPECT_FALSE(InitDefault()) << "a second Init while the output is open";
    const DWORD before = getVolume_();
    ASSERT_LE(before, 100u);
    // By the conversions in wave_output.cpp, 37 becomes 37 * 65535 / 100 = 24247 and reads back as
    // (24247 * 100 + 32767) / 65535 = 37; without the rounding term it would read 36. Ending on 99
    // rather than 100 lets the check below tell a refused 101 from a clamped one.
    for (DWORD volume : {0u, 37u, 100u, 1u, 99u}) {
        EXPECT_TRUE(setVolume_(volume));
        EXPECT_EQ(getVolume_(), volume);
    }
    EXPECT_FALSE(setVolume_(101));
    EXPECT_EQ(getVolume_(), 99u) << "a refused volume changed the output";

    // The volume belongs to the library: an output opened again comes back at the last one set.
    ASSERT_TRUE(setVolume_(37));
    ASSERT_TRUE(free_());
    ASSERT_TRUE(InitDefault());
    EXPECT_EQ(getVolume_(), 37u);
}

TEST_F(AudioDll, LoadsMusicFromMemoryAndFromNarrowAndWidePaths) {
    ASSERT_TRUE(InitDefault());
    const std::vector<uint8_t> mod = quorvane_test::TinyMod();
    const DWORD flags = kAudioMusicLoop | kAudioMusicRamping;

    const DWORD fromMemory =
        musicLoad_(TRUE, mod.data(), 0, static_cast<DWORD>(mod.size()), flags, 0);
    EXPECT_NE(fromMemory, 0u);
    // An offset into a larger block, as a caller holding a packed file would pass it.
    std::vector<uint8_t> padded(100 + mod.size(), 0xEE);
    std::copy(mod.begin(), mod.end(), padded.begin() + 100);
    // The length counts from the offset, so it is the module's size, not the block's. Were the
    // offset ignored, loading would start in the 0xEE filler.
    EXPECT_NE(musicLoad_(TRUE, padded.data(), 100, static_cast<DWORD>(mod.size()), flags, 0), 0u);

    const std::wstring plain = WriteTempFile(L"quorvane-tiny.mod", mod);
    const DWORD fromNarrow = musicLoad_(FALSE, Narrow(plain).c_str(), 0, 0, flags, 0);
    EXPECT_NE(fromNarrow, 0u);
    // A name no narrow code page spells: only the wide path reaches it.
    const std::wstring wide = WriteTempFile(L"quorvane-\x03b8\x03c1\x03bf.mod", mod);
    // The same parameter takes memory, narrow paths and wide paths, so the flag is what marks this
    // pointer as wide text.
    const DWORD fromWide = musicLoad_(FALSE, wide.c_str(), 0, 0, flags | kAudioUnicodePath, 0);
    EXPECT_NE(fromWide, 0u);
    EXPECT_NE(fromWide, fromNarrow);

    // Output rate 0 is "the output's rate"; another rate is refused.
    EXPECT_EQ(musicLoad_(TRUE, mod.data(), 0, static_cast<DWORD>(mod.size()), flags, 22050), 0u);
    EXPECT_NE(musicLoad_(TRUE, mod.data(), 0, static_cast<DWORD>(mod.size()), flags, 44100), 0u);

    DeleteFileW(plain.c_str());
    DeleteFileW(wide.c_str());
}

TEST_F(AudioDll, RefusesWhatIsNotAModule) {
    ASSERT_TRUE(InitDefault());
    const std::vector<uint8_t> text(4000, 'x');
    std::vector<uint8_t> truncated = quorvane_test::TinyMod();
    // The whole TinyMod is 1084 + 1024 + 32 = 2140 bytes. Cutting at 1100 keeps the header and its
    // tag but only 16 bytes of the pattern, so the refusal has to come from the missing data.
    truncated.resize(1100);
    const std::wstring bogus = WriteTempFile(L"quorvane-bogus.mo3", text);
    // The loads run while this table is being filled, so the bogus file must exist before it. Its
    // 4000 bytes put the offset of 5000 past the end.
    struct Case {
        const char* what;
        DWORD handle;
    } cases[] = {
        {"text file", musicLoad_(FALSE, bogus.c_str(), 0, 0, kAudioUnicodePath, 0)},
        {"missing file", musicLoad_(FALSE, L"Z:\\no\\such\\file.xm", 0, 0, kAudioUnicodePath, 0)},
        {"offset past the end", musicLoad_(FALSE, bogus.c_str(), 5000, 0, kAudioUnicodePath, 0)},
        {"text in memory", musicLoad_(TRUE, text.data(), 0, static_cast<DWORD>(text.size()), 0, 0)},
        {"truncated MOD",
         musicLoad_(TRUE, truncated.data(), 0, static_cast<DWORD>(truncated.size()), 0, 0)},
        {"memory of length 0", musicLoad_(TRUE, text.data(), 0, 0, 0, 0)},
        {"no file", musicLoad_(FALSE, nullptr, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.handle, 0u) << c.what;
    }
    EXPECT_FALSE(play_(12345, FALSE)) << "a handle that was never given";
    DeleteFileW(bogus.c_str());
}

TEST_F(AudioDll, PlaysStopsAndLeavesNoThreadAfterFree) {
    const DWORD threadsBefore = ThreadCount();
    ASSERT_TRUE(InitDefault());
    EXPECT_GT(ThreadCount(), threadsBefore) << "no feeder thread";
    std::vector<uint8_t> mod = quorvane_test::TinyMod();
    const DWORD handle = musicLoad_(TRUE, mod.data(), 0, static_cast<DWORD>(mod.size()),
                                    kAudioMusicLoop | kAudioMusicRamping, 0);
    ASSERT_NE(handle, 0u);
    mod.assign(mod.size(), 0);  // the library keeps its own copy of memory it loaded from
    EXPECT_TRUE(play_(handle, FALSE));
    // At 2048 frames a buffer, 300 ms is about six buffers of playing time, enough for the feeder
    // to render from music whose source memory is now zeroed.
    Sleep(300);
    EXPECT_TRUE(stop_());
    EXPECT_TRUE(play_(handle, TRUE)) << "play again from the start after a stop";
    Sleep(100);
    EXPECT_TRUE(stop_());
    EXPECT_TRUE(free_());
    EXPECT_FALSE(free_()) << "a second Free";
    EXPECT_FALSE(play_(handle, FALSE)) << "handles die with Free";

    // Unloading with a thread of the DLL still running would crash this process a moment later.
    ASSERT_TRUE(FreeLibrary(dll_));
    dll_ = nullptr;
    Sleep(200);
    // A reference still held on the module would keep it mapped and make this non-null.
    EXPECT_EQ(GetModuleHandleW(L"QuorvaneAudio.dll"), nullptr);

    // Loaded again, the library starts from scratch.
    SetUp();
    // SetUp has looked the entry points up again, as the old pointers died with the unloaded
    // module. TearDown frees and unloads this second load.
    ASSERT_TRUE(InitDefault());
    EXPECT_NE(getVolume_(), kAudioVolumeError);
}

TEST_F(AudioDll, PauseClosesTheDeviceAndStartOpensItAgainAtTheVolumeSet) {
    auto pause = Find<AudioPauseFn>(kAudioPauseName);
    auto start = Find<AudioStartFn>(kAudioStartName);
    ASSERT_TRUE(pause && start);
    EXPECT_FALSE(pause()) << "a pause without an output";
    EXPECT_FALSE(start());
    const DWORD threadsBefore = ThreadCount();
    ASSERT_TRUE(InitDefault());
    const DWORD threadsOpen = ThreadCount();
    ASSERT_GT(threadsOpen, threadsBefore);
    const std::vector<uint8_t> mod = quorvane_test::TinyMod();
    const DWORD handle =
        musicLoad_(TRUE, mod.data(), 0, static_cast<DWORD>(mod.size()), kAudioMusicLoop, 0);
    ASSERT_TRUE(play_(handle, FALSE));
    ASSERT_TRUE(setVolume_(60));

    EXPECT_FALSE(start()) << "a start while the device is open";
    ASSERT_TRUE(pause());
    EXPECT_FALSE(pause()) << "a second pause";
    // With the device closed the feeder thread has ended.
    const DWORD threadsPaused = ThreadCount();
    // Only a drop is required, not a return to threadsBefore, so other threads started along with
    // the output do not matter.
    EXPECT_LT(threadsPaused, threadsOpen);
    // The volume was 60 when the device closed, so reading 20 after the start proves that the
    // value set during the pause was kept and applied.
    EXPECT_TRUE(setVolume_(20));
    EXPECT_EQ(getVolume_(), 20u);
    // The range check holds while the device is closed too.
    EXPECT_FALSE(setVolume_(101));

    ASSERT_TRUE(start());
    EXPECT_GT(ThreadCount(), threadsPaused) << "no feeder thread after the start";
    EXPECT_EQ(getVolume_(), 20u) << "the reopened device did not take the volume set meanwhile";
    EXPECT_TRUE(stop_());
    EXPECT_TRUE(play_(handle, FALSE)) << "the music survives a pause";

    // Free while paused releases everything as well.
    ASSERT_TRUE(pause());
    EXPECT_TRUE(free_());
    EXPECT_FALSE(start());
}

TEST_F(AudioDll, PlaysARealModuleFromTheCorpus) {
    // Wine maps drive Z: to the root of the host's file system, which makes the corpus folder
    // reachable by its host path.
    const std::string path = std::string("Z:") + QUORVANE_MODULE_CORPUS + "/mph.xm";
    // The corpus is optional: without it the test is skipped, not failed.
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "module corpus not found at " << QUORVANE_MODULE_CORPUS;
    }
    ASSERT_TRUE(InitDefault());
    const DWORD handle =
        musicLoad_(FALSE, path.c_str(), 0, 0, kAudioMusicLoop | kAudioMusicRamping, 0);
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(play_(handle, FALSE));
    Sleep(300);
    EXPECT_TRUE(stop_());
    EXPECT_TRUE(free_());
}

}  // namespace
