// What each stored setting means, its default and its range, in one place: the settings dialog
// and the run both read the numbers through these, so they cannot disagree about a default or
// about the inverted "PlayMusic".
//
// The numbers (section "Settings" of the store, settings_store.h), as stored: a hand edit may
// leave any 32-bit number in any of them, and each reader below says how it takes one.
//   "ExitOnMouse" default 0   any number but 0: moving the mouse ends a full-screen run
//   "UseFSAA"     default 0   any number but 0: ask for multisampled antialiasing
//   "PlayMusic"   default 0   0 plays music; any other number is silent
//   "Volume"      default 50  output volume in percent, 0..100; outside it, the nearer end
//   "AllDisplays" default 0   any number but 0: the show is drawn on every display; 0: on the
//                             main display only, the others black
//
// Pure: no Windows calls, so the rules are tested natively.
#pragma once

#include <cstdint>

constexpr int32_t kVolumeMinimum = 0;
constexpr int32_t kVolumeMaximum = 100;

// The five numbers as read from the store; the initialisers are the defaults, used when a value
// is missing or holds no number.
struct StoredSettings {
    int32_t exitOnMouse = 0;
    int32_t useFsaa = 0;
    int32_t playMusic = 0;
    int32_t volume = 50;
    int32_t allDisplays = 0;
};

bool ExitOnMouseWanted(const StoredSettings& stored);
bool AntialiasingWanted(const StoredSettings& stored);
bool MusicWanted(const StoredSettings& stored);
bool AllDisplaysWanted(const StoredSettings& stored);
// Within kVolumeMinimum..kVolumeMaximum.
int32_t MusicVolume(const StoredSettings& stored);
// Any number brought into kVolumeMinimum..kVolumeMaximum (the nearer end).
int32_t ClampVolume(int32_t volume);
