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
    DWORD savedVolume = 0;
};

MusicState state;

// An unpack failure ends the run silently; the screen saver simply goes away, taking along
// whatever it had unpacked so far, so that no file is left behind on this way out either.
[[noreturn]] void EndProcess() {
    UnloadAudioLibrary();
    if (state.libraryPath[0] != L'\0') {
        DeleteFileW(state.libraryPath);
    }
    DeleteMusicFile();
    ExitProcess(0);
}

// The bytes of one of the program's raw-data resources, or the end of the process.
void ResourceBytes(const wchar_t* name, const void** bytes, DWORD* size) {
    HRSRC resource = FindResourceW(nullptr, name, RT_RCDATA);
    if (resource == nullptr) {
        EndProcess();
    }
    *size = SizeofResource(nullptr, resource);
    HGLOBAL loaded = *size == 0 ? nullptr : LoadResource(nullptr, resource);
    *bytes = loaded == nullptr ? nullptr : LockResource(loaded);
    if (*bytes == nullptr) {
        EndProcess();
    }
}

// A unique name in the temporary folder; GetTempFileName creates the (empty) file.
void UniqueTempPath(const wchar_t* prefix, wchar_t* path) {
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, prefix, 0, path) == 0) {
        EndProcess();
    }
}

void WriteWholeFile(const wchar_t* path, const void* bytes, DWORD size) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        EndProcess();
    }
    DWORD written = 0;
    WriteFile(file, bytes, size, &written, nullptr);
    CloseHandle(file);
}

template <typename Fn>
Fn EntryPoint(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(state.library, name)));
}

}  // namespace

void UnpackAudioLibrary() {
    const void* bytes = nullptr;
    DWORD size = 0;
    ResourceBytes(L"BASS_DLL", &bytes, &size);
    UniqueTempPath(L"bas", state.libraryPath);
    WriteWholeFile(state.libraryPath, bytes, size);
    state.library = LoadLibraryW(state.libraryPath);
    if (state.library == nullptr) {
        EndProcess();
    }
    state.init = EntryPoint<AudioInitFn>(kAudioInitName);
    state.getVolume = EntryPoint<AudioGetVolumeFn>(kAudioGetVolumeName);
    state.setVolume = EntryPoint<AudioSetVolumeFn>(kAudioSetVolumeName);
    state.musicLoad = EntryPoint<AudioMusicLoadFn>(kAudioMusicLoadName);
    state.channelPlay = EntryPoint<AudioChannelPlayFn>(kAudioChannelPlayName);
    state.stop = EntryPoint<AudioStopFn>(kAudioStopName);
    state.free = EntryPoint<AudioFreeFn>(kAudioFreeName);
    if (!state.init || !state.getVolume || !state.setVolume || !state.musicLoad ||
        !state.channelPlay || !state.stop || !state.free) {
        // A library without its entry points counts as one that does not load.
        EndProcess();
    }
}

void UnpackMusic() {
    const void* bytes = nullptr;
    DWORD size = 0;
    ResourceBytes(L"MUSIC_FILE", &bytes, &size);
    UniqueTempPath(L"mus", state.musicNamePath);
    if (wcslen(state.musicNamePath) + wcslen(kMusicSuffix) >= MAX_PATH) {
        EndProcess();
    }
    wcscpy(state.musicPath, state.musicNamePath);
    wcscat(state.musicPath, kMusicSuffix);
    WriteWholeFile(state.musicPath, bytes, size);
}

void UnloadAudioLibrary() {
    if (state.library == nullptr) {
        return;
    }
    FreeLibrary(state.library);
    state.library = nullptr;
    DeleteFileW(state.libraryPath);
}

void DeleteMusicFile() {
    if (state.musicPath[0] != L'\0') {
        DeleteFileW(state.musicPath);
    }
    if (state.musicNamePath[0] != L'\0') {
        DeleteFileW(state.musicNamePath);
    }
}

void StartMusic(uint32_t volume) {
    UnpackAudioLibrary();
    UnpackMusic();
    state.init(kAudioDefaultDevice, kOutputRate, 0, nullptr, nullptr);
    state.savedVolume = state.getVolume();
    state.setVolume(volume);
    const DWORD music = state.musicLoad(FALSE, state.musicPath, 0, 0, kMusicFlags, 0);
    state.channelPlay(music, FALSE);
}

void StopMusic() {
    if (state.library != nullptr) {
        state.setVolume(state.savedVolume);
        state.stop();
        state.free();
    }
    UnloadAudioLibrary();
    DeleteMusicFile();
}
