// Module music during a full-screen run, played by the project's audio library
// (QuorvaneAudio.dll, see audio/win/audio_api.h), which the program carries as the raw-data
// resource "BASS_DLL" beside the music itself, resource "MUSIC_FILE".
//
// StartMusic(volume) writes both resources to temporary files (prefixes "bas" and "mus"; the
// music's unique name gets ".mo3" appended), loads the library from its file, opens the default
// output at 44100 Hz, keeps the output volume it finds, sets `volume` (percent 0..100) and starts
// endless playback of the music file. The library's own results are ignored: without an audio
// device the run goes on in silence. A failure while unpacking (resource missing or empty, file
// not creatable or not fully written, library not loadable, as when a security product blocks
// unsigned libraries in the temporary folder) removes whatever was written and returns: the show
// goes on without music.
//
// PauseMusic closes the library's output while the display is off, so that no open sound stream
// keeps the system from sleeping; ResumeMusic opens it again and the music goes on where it was.
//
// StopMusic deletes the music's files (the library read the whole music when it loaded it), puts
// the kept volume back, stops and frees the output, unloads the library and deletes its file, so
// nothing is left in the temporary folder. Only when the output's thread is stuck in the audio
// driver (the library says so after two seconds) does the library stay loaded, and its file
// with it, since unloading code a thread still runs would crash the process.
// It may be called more than once, and after a StartMusic that failed; only the first call after
// a successful start does anything.
//
// Lifecycle: StartMusic at most once per process, from its main thread, then any number of
// PauseMusic / ResumeMusic pairs, then StopMusic. StopMusic is also what the crash guard of a run
// calls (from another thread while the main thread is stopped).
#pragma once

#include <cstdint>

// True when the music plays (or would, given a sound device); false when unpacking failed and
// the run is silent.
bool StartMusic(uint32_t volume);
void PauseMusic();
void ResumeMusic();
void StopMusic();

// The steps of the calls above, in the order they use them. The unpack steps return false, having
// removed what they wrote, when they fail.
bool UnpackAudioLibrary();
bool UnpackMusic();
void UnloadAudioLibrary();
void DeleteMusicFile();
