// The piece: "Quorvane", a calm, slow piece for a flight past a gas giant, composed in code as
// an XM module (14 channels) with the instruments of instruments.h.
//
// Key and pulse: D minor with dorian colour (G major over a D pedal in the bridge), 4/4 at
// 80 BPM (speed 6: a row is a sixteenth note, a bar 3 s, a 64-row pattern four bars or 12 s).
// Fourteen patterns, played once each: 2 min 48 s.
//   intro 1-2  pads alone with sparse bells and the wind; then the bass and rising bells;
//   A 1-2      the motif (A C D, falling back to G) and its answer over
//              Dm9 | Bbmaj7 | Fadd9 | Csus2  and  Dm9 | Bbmaj7 | Gm7 | Asus4;
//   B 1-2      the motif sequenced upward over  Bbmaj7 | Cadd9 | Dm7 | Am7  and
//              Gm9 | Bbadd9 | Csus4 | C;  brushes enter, then the kick;
//   A' 1-2     the motif an octave up, ornamented, harmonised a third below, full texture;
//   bridge 1-2 Dm9 | G/D over a D pedal, the lead silent, the bells take a line of their own
//              and the wind returns; then long notes over Bbmaj7 | Cadd9 | Asus4;
//   B' 1-2     B varied in rhythm and reaching higher, harmonised;
//   outro 1-2  fragments of the motif, percussion gone, the texture thinning to pads.
// Dynamics follow the form (about -21 LUFS in the intro, -16.5 in A' and B', -18.5 at the end).
// Effects: the volume column sets every note's level and fades phrase endings (slides); 4xy
// vibrato on long lead notes; 8xx spreads the pads, bells and echo across the stereo field; the
// wind's panning envelope drifts.
//
// The loop: the song returns to the intro (restart position 0). The last bar is an ordinary bar
// change into the first: its pads and bass are keyed off by the first row and release, the
// lead and the wind have already ended, so nothing is cut and the level carries on.
//
// Lifecycle: pure functions, deterministic (the same bytes on every run).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/module.h"

namespace music {

// Channels of the song, in order.
enum Channel : uint8_t {
    kLeadChannel = 0,
    kBellChannel = 1,
    kEchoChannel = 2,  // the bells again, later, softer and on the other side
    kPadChannelA = 3,  // three voices, bars 0, 2, 4, ...
    kPadChannelB = 6,  // three voices, bars 1, 3, 5, ...: banks alternate so chords overlap
    kBassChannel = 9,
    kBrushChannel = 10,
    kKickChannel = 11,
    kWindChannel = 12,
    kHarmonyChannel = 13,  // the melody a diatonic third below, in the reprises
    kChannelCount = 14,
};

constexpr int kRowsPerBar = 16;
constexpr int kBarsPerPattern = 4;
constexpr int kSpeed = 6;
constexpr int kTempo = 80;

// Parses a note name such as "C-4", "A#5" or "D4" into an XM note number (1..96), 0 on error.
int ParseNote(const std::string& name);

// Builds the song. Returns false with a message if the score is inconsistent (a melody line
// that does not fill its pattern, an unknown note name), which is a bug in the score.
bool ComposeModule(audio::Module* out, std::string* error);

// ComposeModule followed by WriteXm.
bool ComposeXm(std::vector<uint8_t>* out, std::string* error);

}  // namespace music
