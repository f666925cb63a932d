// Test and tooling access to the player's inner state: one channel's sequencer values and the
// song-wide values, read between Render calls. Not part of the library's public API; nothing
// here changes playback.
//
// Units: periods as in audio/tables.h; volumes 0..64; panning 0..255; envelope values 0..64;
// fadeout 0..65536; sample position in frames (fractional).
#pragma once

#include "audio/player.h"

namespace audio {

struct PlayerDebugChannel {
    int note = 0;          // 1..96, relative note included; 0 before any note
    int instrument = 0;    // 1-based, 0 = none
    int period = 0;        // the slid period, before vibrato and arpeggio
    int outputPeriod = 0;  // what was played this tick (vibrato, arpeggio, auto-vibrato)
    int volume = 0;        // channel volume
    int outputVolume = 0;  // after tremolo and tremor, before envelope and fadeout
    int panning = 128;
    int envelopeVolume = 64;
    int envelopePanning = 32;
    int fadeout = 65536;
    bool keyOn = true;
    bool playing = false;  // the channel's voice is running through its sample
    double position = 0.0;
};

struct PlayerDebugSong {
    int speed = 6;
    int tempo = 125;
    int globalVolume = 64;
};

PlayerDebugChannel DebugChannel(const Player& player, int channel);
PlayerDebugSong DebugSong(const Player& player);

}  // namespace audio
