// Pitch and waveform tables for the module player.
//
// Units: periods are in FastTracker 2's units for both frequency modes.
//  - Amiga periods are four times ProTracker's (C-4, note 49, is 1712 at finetune 0), so a
//    ProTracker slide of n becomes 4 * n here and one slide code path serves MOD and XM.
//  - Linear periods are 1/64 semitone: period = 7680 - (note - 1) * 64 - (finetune / 8) * 4.
//  - Finetune acts in 1/16 semitone steps as in FastTracker 2 (the low 3 bits are ignored).
// Notes are 1..96 as in module.h (relative note already added, clamped by the caller);
// finetune is -128..127 (1/128 semitone). The tables are computed once, on first use, and are
// read-only afterwards (safe from any thread once built).
#pragma once

#include <cstdint>

namespace audio {

// Amiga period for a note and finetune (FT2 units, rounded like ProTracker's own table: the
// ProTracker period is rounded to an integer, then multiplied by four).
int32_t AmigaPeriod(int note, int finetune);
int32_t LinearPeriod(int note, int finetune);
// The period a MOD plays a note at: ProTracker's own period for the sample's finetune
// (finetune / 16 is the nibble -8..7) in the lowest of its three octaves (notes 37..48), halved
// exactly for each octave up and doubled for each octave down, times four; more than four
// octaves away, as AmigaPeriod.
int32_t ProTrackerPeriod(int note, int finetune);

// Frequency in Hz of a period. `palClock` selects ProTracker's PAL Amiga clock (MOD) instead of
// FastTracker 2's 8363 * 1712 convention.
double AmigaFrequency(int32_t period, bool palClock);
double LinearFrequency(int32_t period);

// Vibrato and tremolo waveform value at position 0..63: -255..255.
// waveform 0 sine, 1 ramp down, 2 square, 3 random (played as sine: deterministic output).
int WaveformValue(int waveform, int position);

// Auto-vibrato waveform at position 0..255: -64..64. type 0 sine, 1 square, 2 ramp down,
// 3 ramp up.
int AutoVibratoValue(int type, int position);

}  // namespace audio
