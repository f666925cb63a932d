// The mixer's voice: one playing sample, resampled with linear interpolation and added into a
// float stereo block.
//
// Units: positions are 32.32 fixed point in sample frames; `step` is frames per output frame
// (32.32, > 0). Gains are linear (1.0 = a full-scale sample at full scale out, before the
// player's headroom). Sample values are the 16-bit integers of module.h.
//
// Interpolation reads the sample *through* its loop: the neighbour of the loop's last frame is
// the loop start (forward loop) or the last frame itself (ping-pong turn), and the neighbour of
// an unlooped sample's last frame is silence. Nothing past the sample's data is ever read.
//
// Ramping: a gain change asked with a ramp length moves linearly over that many frames, so
// note starts, stops and volume jumps do not click.
//
// Lifecycle: plain data. StartVoice binds a sample (which must outlive the voice's use);
// MixVoice adds `frames` frames into `out` (interleaved L/R floats) and advances the voice;
// AdvanceVoice moves it without sound. No allocation anywhere.
#pragma once

#include <cstdint>

#include "audio/module.h"

namespace audio {

struct Voice {
    const int16_t* data = nullptr;
    int64_t length = 0;     // frames
    int64_t loopStart = 0;  // frames
    int64_t loopEnd = 0;    // frames, exclusive; 0 = no loop
    bool pingPong = false;
    bool backward = false;  // moving down through a ping-pong loop
    bool active = false;
    int64_t pos = 0;                       // 32.32
    int64_t step = 0;                      // 32.32
    float gainL = 0.0f, gainR = 0.0f;      // now
    float targetL = 0.0f, targetR = 0.0f;  // where a ramp leads
    float deltaL = 0.0f, deltaR = 0.0f;    // per frame while ramping
    int32_t rampLeft = 0;                  // frames
    bool releaseAtSilence = false;         // stop once a ramp down to 0 has finished
};

// Binds `sample` and starts at `startFrame` (which the caller keeps below the length; a start
// past the end leaves the voice stopped). Gains are kept.
void StartVoice(Voice* voice, const Sample& sample, int64_t startFrame);

// Sets the gain target. rampFrames 0 jumps at once.
void SetVoiceGain(Voice* voice, float left, float right, int32_t rampFrames);

// True when the voice is playing and can be heard now or after its ramp.
bool VoiceAudible(const Voice& voice);

void MixVoice(Voice* voice, float* out, int32_t frames);
void AdvanceVoice(Voice* voice, int32_t frames);

}  // namespace audio
