#include "music/music.h"

#include <windows.h>

#include <cwchar>

#include "audio/win/audio_api.h"

namespace {

// The library's flags for the music: play forever, with sensitive ramping; the path is the
// program's wide text.
constexpr DWORD kMusicFlags = kAudioMusicLoop | kAudioMusicRamping | kAudioUnicodePath;
constexpr DWORD kOutputRate = 44100;
constexpr wchar_t kMusicSuffix[] = L".mo3";

struct MusicState {
    wchar_t libraryPath[MAX_PATH] = {};
    // The empty file the system made to reserve the music's unique name, and the music's own
    // path (that name with ".mo3" appended). Both are removed at the end.
    wchar_t musicNamePath[MAX_PATH] = {};
    wchar_t musicPath[MAX_PATH] = {};
    HMODULE library = nullptr;
    AudioInitFn init = nullptr;
    AudioGetVolumeFn getVolume = nullptr;
    AudioSetVolumeFn setVolume = nullptr;
    AudioMusicLoadFn musicLoad = nullptr;
    AudioChannelPlayFn channelPlay = nullptr;
    AudioStopFn stop = nullptr;
    AudioFreeFn free = nullptr;
    AudioPauseFn pause = nullptr;
    AudioStartFn start = nullptr;
    DWORD savedVolume = 0;
};

MusicState state;
// StopMusic's work is done once, whichever thread gets there first.
volatile LONG stopped = 0;

void DeleteLibraryFile() {
    if (state.libraryPath[0] != L'\0') {
        DeleteFileW(state.libraryPath);
        state.libraryPath[0] = L'\0';
    }
}

// The bytes of one of the program's raw-data resources; false when missing, empty or unreadable.
bool ResourceBytes(const wchar_t* name, const void** bytes, DWORD* size) {
    HRSRC resource = FindResourceW(nullptr, name, RT_RCDATA);
    if (resource == nullptr) {
        return false;
    }
    *size = SizeofResource(nullptr, resource);
    HGLOBAL loaded = *size == 0 ? nullptr : LoadResource(nullptr, resource);
    *bytes = loaded == nullptr ? nullptr : LockResource(loaded);
    return *bytes != nullptr;
}

// A unique name in the temporary folder; GetTempFileName creates the (empty) file.
bool UniqueTempPath(const wchar_t* prefix, wchar_t* path) {
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, prefix, 0, path) == 0) {
        path[0] = L'\0';
        return false;
    }
    return true;
}

bool WriteWholeFile(const wchar_t* path, const void* bytes, DWORD size) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool whole = WriteFile(file, bytes, size, &written, nullptr) && written == size;
    CloseHandle(file);
    return whole;
}

template <typename Fn>
Fn EntryPoint(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(state.library, name)));
}

bool FindEntryPoints() {
    state.init = EntryPoint<AudioInitFn>(kAudioInitName);
    state.getVolume = EntryPoint<AudioGetVolumeFn>(kAudioGetVolumeName);
    state.setVolume = EntryPoint<AudioSetVolumeFn>(kAudioSetVolumeName);
    state.musicLoad = EntryPoint<AudioMusicLoadFn>(kAudioMusicLoadName);
    state.channelPlay = EntryPoint<AudioChannelPlayFn>(kAudioChannelPlayName);
    state.stop = EntryPoint<AudioStopFn>(kAudioStopName);
    state.free = EntryPoint<AudioFreeFn>(kAudioFreeName);
    state.pause = EntryPoint<AudioPauseFn>(kAudioPauseName);
    state.start = EntryPoint<AudioStartFn>(kAudioStartName);
    return state.init && state.getVolume && state.setVolume && state.musicLoad &&
           state.channelPlay && state.stop && state.free && state.pause && state.start;
}

}  // namespace

bool UnpackAudioLibrary() {
    const void* bytes = nullptr;
    DWORD size = 0;
    if (!ResourceBytes(L"BASS_DLL", &bytes, &size) || !UniqueTempPath(L"bas", state.libraryPath)) {
        return false;
    }
    if (!WriteWholeFile(state.libraryPath, bytes, size)) {
        DeleteLibraryFile();
        return false;
    }
    // Its own imports (winmm.dll is no known DLL) come from the system directory, never from the
    // folder a copy of the program was started in, where anyone could have put a file of that name.
    state.library = LoadLibraryExW(state.libraryPath, nullptr,
                                   LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (state.library == nullptr) {
        DeleteLibraryFile();
        return false;
    }
    if (!FindEntryPoints()) {
        // A library without its entry points counts as one that does not load.
        UnloadAudioLibrary();
        return false;
    }
    return true;
}

bool UnpackMusic() {
    const void* bytes = nullptr;
    DWORD size = 0;
    if (!ResourceBytes(L"MUSIC_FILE", &bytes, &size) ||
        !UniqueTempPath(L"mus", state.musicNamePath)) {
        return false;
    }
    if (wcslen(state.musicNamePath) + wcslen(kMusicSuffix) >= MAX_PATH) {
        DeleteMusicFile();
        return false;
    }
    wcscpy(state.musicPath, state.musicNamePath);
    wcscat(state.musicPath, kMusicSuffix);
    if (!WriteWholeFile(state.musicPath, bytes, size)) {
        DeleteMusicFile();
        return false;
    }
    return true;
}

void UnloadAudioLibrary() {
    if (state.library == nullptr) {
        return;
    }
    FreeLibrary(state.library);
    state.library = nullptr;
    DeleteLibraryFile();
}

void DeleteMusicFile() {
    if (state.musicPath[0] != L'\0') {
        DeleteFileW(state.musicPath);
        state.musicPath[0] = L'\0';
    }
    if (state.musicNamePath[0] != L'\0') {
        DeleteFileW(state.musicNamePath);
        state.musicNamePath[0] = L'\0';
    }
}

bool StartMusic(uint32_t volume) {
    stopped = 0;
    if (!UnpackAudioLibrary()) {
        return false;
    }
    if (!UnpackMusic()) {
        UnloadAudioLibrary();
        return false;
    }
    state.init(kAudioDefaultDevice, kOutputRate, 0, nullptr, nullptr);
    state.savedVolume = state.getVolume();
    state.setVolume(volume);
    const DWORD music = state.musicLoad(FALSE, state.musicPath, 0, 0, kMusicFlags, 0);
    state.channelPlay(music, FALSE);
    return true;
}

void PauseMusic() {
    if (state.library != nullptr && stopped == 0) {
        state.pause();
    }
}

void ResumeMusic() {
    if (state.library != nullptr && stopped == 0) {
        state.start();
    }
}

void StopMusic() {
    if (InterlockedExchange(&stopped, 1) != 0) {
        return;
    }
    // The library read the whole music when it loaded it, so its files go first: whatever
    // happens while the output is freed, they are not left behind.
    DeleteMusicFile();
    if (state.library != nullptr) {
        state.setVolume(state.savedVolume);
        state.stop();
        if (!state.free()) {
            // Its thread is stuck in the audio driver: unloading the code under it would crash
            // the process, so the library stays loaded (and its file with it) until the process
            // ends, which it does right after.
            state.library = nullptr;
            return;
        }
    }
    UnloadAudioLibrary();
}
