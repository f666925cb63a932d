// The audio library's C interface: the nine entry points that QuorvaneAudio.dll exports by
// exact, undecorated name, their function-pointer types for callers that look them up with
// GetProcAddress, and the flag values they understand.
//
// Units and ranges:
//  - volume: percent 0..100 of the library's own waveOut output (both channels alike); it changes
//    this library's output only, never other programs' or the system's master level. The last
//    volume set belongs to the loaded library: an output opened again by BASS_Init after
//    BASS_Free starts at it;
//  - freq: output rate in Hz (8000..192000; the program uses 44100); 16-bit stereo always.
//
// Lifecycle (one thread, the caller's; the library feeds waveOut from a thread of its own):
//   BASS_Init -> [BASS_GetVolume / BASS_SetVolume] -> BASS_MusicLoad -> BASS_ChannelPlay ->
//   [BASS_Pause -> BASS_Start]... -> BASS_Stop -> BASS_Free.
// BASS_Pause closes the waveOut device (no sound stream stays open, so the system may sleep)
// but keeps every loaded music where it was; BASS_Start opens the same device again at the same
// rate and volume and goes on from there. While paused the volume is kept by the library: set
// takes effect when the device opens again, get answers the last one set.
// After BASS_Free (TRUE) no thread of the library runs and nothing of it stays open, so the DLL
// may be unloaded with FreeLibrary. BASS_Free answers FALSE, and the DLL must stay loaded, when
// the output's feeder thread did not end within two seconds (a wedged audio driver). Every call
// made without an output (no BASS_Init, or no audio device) fails quietly: FALSE, 0 or (DWORD)-1,
// and nothing else happens.
//
// Loading music (BASS_MusicLoad):
//  - mem TRUE: `file` points at the module's bytes; `offset` is added to it and `length` bytes
//    are read (length must not be 0);
//  - mem FALSE: `file` is a zero-terminated path, read from `offset` to the end (length 0) or for
//    `length` bytes. The path is char text in the system code page, or wchar_t text when `flags`
//    holds kAudioUnicodePath (the program passes its TCHAR path this way).
//  - flags: kAudioMusicLoop plays the song forever, going back to its restart position;
//    kAudioMusicRamping (sensitive ramping) turns on the mixer's short volume ramps.
//  - freq: 0 or the output rate (other rates are refused).
// The format (XM, MOD) is recognised from the bytes, never from the name.
#pragma once

#include <windows.h>

#include <cstdint>

typedef uint64_t QWORD;

constexpr DWORD kAudioMusicLoop = 0x4;
constexpr DWORD kAudioMusicRamping = 0x400;
constexpr DWORD kAudioUnicodePath = 0x80000000;
constexpr int kAudioDefaultDevice = -1;
constexpr DWORD kAudioVolumeError = static_cast<DWORD>(-1);

extern "C" {
typedef BOOL(WINAPI* AudioInitFn)(int device, DWORD freq, DWORD flags, HWND win,
                                  const GUID* dsguid);
typedef DWORD(WINAPI* AudioGetVolumeFn)();
typedef BOOL(WINAPI* AudioSetVolumeFn)(DWORD volume);
typedef DWORD(WINAPI* AudioMusicLoadFn)(BOOL mem, const void* file, QWORD offset, DWORD length,
                                        DWORD flags, DWORD freq);
typedef BOOL(WINAPI* AudioChannelPlayFn)(DWORD handle, BOOL restart);
typedef BOOL(WINAPI* AudioStopFn)();
typedef BOOL(WINAPI* AudioFreeFn)();
typedef BOOL(WINAPI* AudioPauseFn)();
typedef BOOL(WINAPI* AudioStartFn)();
}

// The exported names, in the order of the types above.
constexpr const char* kAudioInitName = "BASS_Init";
constexpr const char* kAudioGetVolumeName = "BASS_GetVolume";
constexpr const char* kAudioSetVolumeName = "BASS_SetVolume";
constexpr const char* kAudioMusicLoadName = "BASS_MusicLoad";
constexpr const char* kAudioChannelPlayName = "BASS_ChannelPlay";
constexpr const char* kAudioStopName = "BASS_Stop";
constexpr const char* kAudioFreeName = "BASS_Free";
constexpr const char* kAudioPauseName = "BASS_Pause";
constexpr const char* kAudioStartName = "BASS_Start";
