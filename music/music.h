// Module music during a full-screen run, played by the project's audio library
// (QuorvaneAudio.dll, see audio/win/audio_api.h), which the program carries as the raw-data
// resource "BASS_DLL" beside the music itself, resource "MUSIC_FILE".
//
// StartMusic(volume) writes both resources to temporary files (prefixes "bas" and "mus"; the
// music's unique name gets ".mo3" appended), loads the library from its file, opens the default
// output at 44100 Hz, keeps the output volume it finds, sets `volume` (percent 0..100) and starts
// endless playback of the music file. The library's own results are ignored: without an audio
// device the run goes on in silence. A failure while unpacking (resource missing or empty, file
// not creatable, library not loadable) ends the process at once with exit code 0.
//
// StopMusic puts the kept volume back, stops and frees the output, unloads the library and
// deletes every temporary file StartMusic made, so nothing is left in the temporary folder.
//
// Lifecycle: each at most once per process, from its main thread, StopMusic only after
// StartMusic.
#pragma once

#include <cstdint>

void StartMusic(uint32_t volume);
void StopMusic();

// The steps of the two calls above, in the order they use them.
void UnpackAudioLibrary();
void UnpackMusic();
void UnloadAudioLibrary();
void DeleteMusicFile();
