// The module player: sequencing (orders, rows, ticks, effects, envelopes) and the mixer, which
// renders 16-bit stereo PCM at a fixed output rate.
//
// Lifecycle: construct with a loaded Module that outlives the Player, set the options, then call
// Render repeatedly from one thread. Render allocates nothing and never fails.
//
// Song end: the song "ends" the first time playback would reach a row it has already played (a
// backward jump, the end of the order list, a jump to the restart position). Without looping,
// Render returns fewer frames than asked there and 0 afterwards. With looping the player goes on
// from where the jump leads (the restart position at the end of the orders) and never stops.
// Either way FramesToFirstLoop() reports the frames played before that point once it is known.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/module.h"

namespace audio {

struct PlayerOptions {
    uint32_t sampleRate = 44100;  // 8000..192000
    bool loop = false;            // play forever, going round the song
    bool volumeRamping = true;    // short ramps on note start/stop and volume jumps
    int stereoSeparation = 100;   // percent, 0 (mono)..100 (as stored); MOD gets softened panning
                                  // by the loader's channelPanning, not here
};

class Player {
  public:
    Player(const Module& module, const PlayerOptions& options);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Writes up to `frames` interleaved stereo frames (left, right) and returns how many.
    size_t Render(int16_t* out, size_t frames);

    bool Ended() const;  // not looping and the song has ended
    bool FirstLoopKnown() const;
    uint64_t FramesToFirstLoop() const;  // valid once FirstLoopKnown()
    uint64_t FramesRendered() const;

    // Position for tests and display.
    int Order() const;
    int Row() const;
    int Tick() const;

  private:
    struct State;
    State* state_;
};

}  // namespace audio
