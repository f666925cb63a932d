// The process-wide pseudo-random generator.
//
// Every random choice of the show (the camera flight, the distance and aim walks of the scene
// timeline, the sun's starting angle) comes from this one linear congruential generator, so that
// the whole programme of a run follows from a single seed. Each draw advances a 32-bit state as
// state = state * 214013 + 2531011 (modulo 2^32) and returns bits 16..30 of the new state: an
// integer in 0..32767. Callers turn a draw r into a fraction as r / 32767.
//
// Lifecycle: the state is 1 when the process starts. The application object's constructor seeds
// it once with the calendar time in seconds and throws away 30 draws; the flight controller is
// built before that and so draws from the unseeded state. Main-loop thread only.
#pragma once

#include <cstdint>

// Largest value RandomDraw returns.
constexpr int kRandomMax = 32767;

// Advances the state and returns the next value, 0..kRandomMax.
int RandomDraw();

// Replaces the state with `seed`; the next draw follows from it.
void RandomSeed(uint32_t seed);

// Current state, for tests and for code that has to replay a sequence.
uint32_t RandomState();
void RandomSetState(uint32_t state);

// Test hook: sets the state so that the next RandomDraw returns `value` (0..kRandomMax). The
// draws after it follow the generator as usual.
void RandomSetNextDraw(int value);
