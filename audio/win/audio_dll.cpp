// The exported entry points of QuorvaneAudio.dll (see audio_api.h for the contract): one output,
// any number of loaded musics, mixed together on the output's feeder thread.
#include <algorithm>
#include <memory>
#include <vector>

#include "audio/load.h"
#include "audio/player.h"
#include "audio/win/audio_api.h"
#include "audio/win/wave_output.h"

namespace {

constexpr uint32_t kMinRate = 8000;
constexpr uint32_t kMaxRate = 192000;
constexpr uint32_t kDefaultRate = 44100;
// Far above any real module; keeps a bogus file from claiming the whole address space.
constexpr uint64_t kMaxModuleBytes = 256ull << 20;

struct Music {
    DWORD handle = 0;
    audio::Module module;
    audio::PlayerOptions options;
    std::unique_ptr<audio::Player> player;  // plays `module`, which never moves
    bool playing = false;
};

// Process-wide state. `lock` guards `musics` and every Music's player against the feeder thread;
// the rest is touched by the caller's thread only.
struct Library {
    CRITICAL_SECTION lock;
    WaveOutput output;
    bool initialised = false;
    // The device and rate the output was opened with, for BASS_Start after BASS_Pause; `closed`
    // is set while BASS_Pause has the device closed.
    UINT device = WAVE_MAPPER;
    uint32_t rate = kDefaultRate;
    bool closed = false;
    // The last volume set, in percent, or kAudioVolumeError; it belongs to the library rather
    // than to one opening of the device, so an output opened again comes back at that volume.
    DWORD volume = kAudioVolumeError;
    std::vector<std::unique_ptr<Music>> musics;
    DWORD nextHandle = 1;
    // Mixing space of the feeder thread, so rendering allocates nothing.
    int16_t scratch[kWaveBufferFrames * 2];
    int32_t sum[kWaveBufferFrames * 2];
};

Library library;

class Locked {
  public:
    Locked() { EnterCriticalSection(&library.lock); }
    ~Locked() { LeaveCriticalSection(&library.lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

// Runs on the feeder thread: the sum of every playing music, clipped to 16 bits.
void RenderMix(void*, int16_t* out, size_t frames) {
    const size_t values = frames * 2;
    std::fill(library.sum, library.sum + values, 0);
    {
        Locked locked;
        for (const std::unique_ptr<Music>& music : library.musics) {
            if (!music->playing) {
                continue;
            }
            const size_t got = music->player->Render(library.scratch, frames);
            for (size_t i = 0; i < got * 2; ++i) {
                library.sum[i] += library.scratch[i];
            }
            if (got < frames) {
                music->playing = false;  // a song without looping has ended
            }
        }
    }
    for (size_t i = 0; i < values; ++i) {
        out[i] = static_cast<int16_t>(std::clamp(library.sum[i], -32768, 32767));
    }
}

Music* FindMusic(DWORD handle) {
    for (const std::unique_ptr<Music>& music : library.musics) {
        if (music->handle == handle) {
            return music.get();
        }
    }
    return nullptr;
}

HANDLE OpenForReading(const void* path, bool wide) {
    const DWORD share = FILE_SHARE_READ;
    if (wide) {
        return CreateFileW(static_cast<const wchar_t*>(path), GENERIC_READ, share, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    return CreateFileA(static_cast<const char*>(path), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The bytes of a file from `offset`, `length` of them or (0) up to the end.
bool ReadModuleFile(const void* path, bool wide, uint64_t offset, DWORD length,
                    std::vector<uint8_t>* bytes) {
    HANDLE file = OpenForReading(path, wide);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool ok = false;
    LARGE_INTEGER size = {};
    if (GetFileSizeEx(file, &size) && static_cast<uint64_t>(size.QuadPart) > offset) {
        const uint64_t available = static_cast<uint64_t>(size.QuadPart) - offset;
        const uint64_t wanted = length == 0 ? available : std::min<uint64_t>(length, available);
        LARGE_INTEGER start = {};
        start.QuadPart = static_cast<LONGLONG>(offset);
        if (wanted <= kMaxModuleBytes && SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
            bytes->resize(static_cast<size_t>(wanted));
            DWORD read = 0;
            ok = ReadFile(file, bytes->data(), static_cast<DWORD>(wanted), &read, nullptr) &&
                 read == wanted;
        }
    }
    CloseHandle(file);
    return ok;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        InitializeCriticalSection(&library.lock);
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // FreeLibrary: BASS_Free has ended the feeder thread, so nobody holds the lock.
        DeleteCriticalSection(&library.lock);
    }
    return TRUE;
}

BOOL WINAPI BASS_Init(int device, DWORD freq, DWORD, HWND, const GUID*) {
    if (library.initialised) {
        return FALSE;
    }
    UINT waveDevice = WAVE_MAPPER;
    if (device > 0) {
        waveDevice = static_cast<UINT>(device - 1);
    } else if (device != kAudioDefaultDevice) {
        return FALSE;  // 0 ("no sound") and other negatives are not offered
    }
    const uint32_t rate = freq == 0 ? kDefaultRate : freq;
    if (rate < kMinRate || rate > kMaxRate) {
        return FALSE;
    }
    if (!library.output.Open(waveDevice, rate, &RenderMix, nullptr)) {
        return FALSE;
    }
    library.initialised = true;
    library.device = waveDevice;
    library.rate = rate;
    library.closed = false;
    if (library.volume != kAudioVolumeError) {
        library.output.SetVolume(library.volume);
    }
    return TRUE;
}

DWORD WINAPI BASS_GetVolume() {
    if (library.closed) {
        return library.volume;
    }
    DWORD percent = 0;
    return library.output.GetVolume(&percent) ? percent : kAudioVolumeError;
}

BOOL WINAPI BASS_SetVolume(DWORD volume) {
    if (library.closed) {
        if (volume > 100) {
            return FALSE;
        }
        library.volume = volume;  // applied when BASS_Start opens the device again
        return TRUE;
    }
    if (!library.output.SetVolume(volume)) {
        return FALSE;
    }
    library.volume = volume;
    return TRUE;
}

DWORD WINAPI BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags,
                            DWORD freq) {
    if (!library.initialised || file == nullptr) {
        return 0;
    }
    if (freq != 0 && freq != library.output.Rate()) {
        return 0;
    }
    std::vector<uint8_t> fromFile;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    if (mem) {
        if (length == 0) {
            return 0;
        }
        bytes = static_cast<const uint8_t*>(file) + offset;
        size = length;
    } else {
        if (!ReadModuleFile(file, (flags & kAudioUnicodePath) != 0, offset, length, &fromFile)) {
            return 0;
        }
        bytes = fromFile.data();
        size = fromFile.size();
    }
    auto music = std::make_unique<Music>();
    if (audio::LoadModule(bytes, size, &music->module) != audio::LoadResult::Ok) {
        return 0;
    }
    music->options.sampleRate = library.output.Rate();
    music->options.loop = (flags & kAudioMusicLoop) != 0;
    music->options.volumeRamping = (flags & kAudioMusicRamping) != 0;
    music->player = std::make_unique<audio::Player>(music->module, music->options);
    music->handle = library.nextHandle++;
    if (library.nextHandle == 0) {
        library.nextHandle = 1;
    }
    const DWORD handle = music->handle;
    Locked locked;
    library.musics.push_back(std::move(music));
    return handle;
}

BOOL WINAPI BASS_ChannelPlay(DWORD handle, BOOL restart) {
    if (!library.initialised) {
        return FALSE;
    }
    {
        Locked locked;
        Music* music = FindMusic(handle);
        if (music == nullptr) {
            return FALSE;
        }
        if (restart || music->player->Ended()) {
            // The player has no rewind; a fresh one starts at the song's beginning.
            music->player = std::make_unique<audio::Player>(music->module, music->options);
        }
        music->playing = true;
    }
    if (library.output.Paused()) {
        library.output.Resume();
    }
    return TRUE;
}

BOOL WINAPI BASS_Stop() {
    if (!library.initialised) {
        return FALSE;
    }
    return library.output.Pause();
}

BOOL WINAPI BASS_Free() {
    if (!library.initialised) {
        return FALSE;
    }
    if (!library.closed && !library.output.Close()) {
        // The feeder thread is stuck in the driver: nothing may be freed under it, and the
        // library must stay loaded (the caller sees FALSE).
        return FALSE;
    }
    library.musics.clear();
    library.initialised = false;
    library.closed = false;
    return TRUE;
}

BOOL WINAPI BASS_Pause() {
    if (!library.initialised || library.closed) {
        return FALSE;
    }
    if (!library.output.Close()) {  // the players keep their places; only the device goes
        return FALSE;
    }
    library.closed = true;
    return TRUE;
}

BOOL WINAPI BASS_Start() {
    if (!library.initialised || !library.closed) {
        return FALSE;
    }
    if (!library.output.Open(library.device, library.rate, &RenderMix, nullptr)) {
        return FALSE;  // still closed; a later BASS_Start may succeed
    }
    library.closed = false;
    if (library.volume != kAudioVolumeError) {
        library.output.SetVolume(library.volume);
    }
    return TRUE;
}

}  // extern "C"
