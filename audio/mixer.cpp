/*
 * Adds a voice's resampled, gain-scaled sound to an interleaved stereo block, or moves the voice
 * on silently. Traverse cuts the requested frames into runs whose interpolation neighbours lie
 * inside the data, which go to Span and MixSpan, and single boundary frames, which go to One;
 * between them it wraps or turns the position. Position, direction and ramp progress live in the
 * Voice, so a block may end at any frame. Call StartVoice and set a positive `step` before mixing;
 * StartVoice leaves step and gains alone.
 */
#include "audio/mixer.h"

#include <algorithm>

namespace audio {
namespace {

constexpr float kFraction = 1.0f / 2147483648.0f;  // 31 bits of the 32-bit fraction

// Dropping the lowest bit makes the value fit a non-negative int32_t. Position 2.5 has low bits
// 0x80000000, halved to 0x40000000, which scales to 0.5.
inline float Fraction(int64_t pos) {
    return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(pos) >> 1)) * kFraction;
}

// The hot loop: `n` frames whose frame index and the next one are both inside the data, so no
// boundary checks per frame. `step` is negative while moving backwards.
template <bool kRamp>
void MixSpan(Voice* v, int64_t step, int64_t n, float*& out) {
    const int16_t* d = v->data;
    int64_t pos = v->pos;
    float gl = v->gainL, gr = v->gainR;
    const float dl = v->deltaL, dr = v->deltaR;
    float* o = out;
    for (int64_t i = 0; i < n; ++i) {
        // Integer interpolation with a 15-bit fraction: exact enough (the error is below one
        // 16-bit step) and one int-to-float conversion per frame instead of three.
        const int16_t* p = d + (pos >> 32);
        const int32_t s0 = p[0];
        // With 15 bits the product below fits in int32_t: the widest difference, 65535, times
        // 32767 is 2147385345.
        const int32_t f = static_cast<int32_t>(static_cast<uint32_t>(pos) >> 17);
        const float s = static_cast<float>(s0 + (((p[1] - s0) * f) >> 15));
        o[0] += s * gl;
        o[1] += s * gr;
        o += 2;
        pos += step;
        if (kRamp) {
            gl += dl;
            gr += dr;
        }
    }
    v->pos = pos;
    v->gainL = gl;
    v->gainR = gr;
    out = o;
}

void FinishRamp(Voice* v) {
    // Adding the delta repeatedly gathers rounding error, so the gains are set to the exact
    // target; the comparison with zero below depends on it.
    v->gainL = v->targetL;
    v->gainR = v->targetR;
    v->rampLeft = 0;
    if (v->releaseAtSilence && v->gainL == 0.0f && v->gainR == 0.0f)
        v->active = false;
}

// A span, split at the end of a running ramp.
template <bool kSound>
void Span(Voice* v, int64_t step, int64_t n, float*& out) {
    // Silent travel leaves a running ramp untouched, and `out` may be null here.
    if (!kSound) {
        v->pos += step * n;
        return;
    }
    if (v->rampLeft > 0) {
        const int64_t r = std::min<int64_t>(n, v->rampLeft);
        MixSpan<true>(v, step, r, out);
        v->rampLeft -= static_cast<int32_t>(r);
        n -= r;
        if (v->rampLeft == 0)
            FinishRamp(v);
    }
    if (n > 0)
        MixSpan<false>(v, step, n, out);
}

// One frame at a loop or sample boundary, with its neighbour given explicitly.
template <bool kSound>
void One(Voice* v, int16_t s0, int16_t s1, float*& out) {
    if (!kSound)
        return;
    const float s = s0 + (static_cast<float>(s1) - s0) * Fraction(v->pos);
    out[0] += s * v->gainL;
    out[1] += s * v->gainR;
    out += 2;
    if (v->rampLeft > 0) {
        v->gainL += v->deltaL;
        v->gainR += v->deltaR;
        if (--v->rampLeft == 0)
            FinishRamp(v);
    }
}

template <bool kSound>
void Traverse(Voice* v, float* out, int64_t frames) {
    const int16_t* d = v->data;
    while (frames > 0 && v->active) {
        const bool looped = v->loopEnd > 0;
        const int64_t end = looped ? v->loopEnd : v->length;
        const int64_t endPos = end << 32;
        if (!v->backward) {
            const int64_t safe = (end - 1) << 32;
            if (v->pos < safe) {
                // Rounds up to count the frames that start before `safe`. With end 4, position 0.5
                // and step 1.0 that is 3 frames (0.5, 1.5, 2.5), leaving 3.5 to One.
                const int64_t n = std::min(frames, (safe - v->pos + v->step - 1) / v->step);
                Span<kSound>(v, v->step, n, out);
                frames -= n;
                continue;
            }
            if (v->pos < endPos) {
                const int16_t next = !looped ? 0 : (v->pingPong ? d[end - 1] : d[v->loopStart]);
                One<kSound>(v, d[end - 1], next, out);
                v->pos += v->step;
                --frames;
                continue;
            }
            if (!looped) {
                v->active = false;
                break;
            }
            if (v->pingPong) {
                // With the end at 4.0, position 4.5 becomes 3.5. An overshoot longer than the loop
                // lands below its start, and the backward branch mirrors it again.
                v->pos = 2 * endPos - v->pos;  // mirror at the loop end
                v->backward = true;
            } else {
                const int64_t startPos = v->loopStart << 32;
                // The remainder handles steps longer than the loop: in a loop from 2 to 6,
                // position 11 becomes 2 + 5 % 4 = 3.
                v->pos = startPos + (v->pos - endPos) % (endPos - startPos);
            }
        } else {
            const int64_t startPos = v->loopStart << 32;
            if (v->pos >= ((end - 1) << 32)) {
                // The last frame of the loop, just after the turn: its neighbour is itself.
                One<kSound>(v, d[end - 1], d[end - 1], out);
                v->pos -= v->step;
                --frames;
                continue;
            }
            if (v->pos >= startPos) {
                // The extra 1 counts the current frame: from 2.5 down to start 0 at step 1.0 gives
                // 3 frames and ends at -0.5, mirrored below to 0.5.
                const int64_t n = std::min(frames, (v->pos - startPos) / v->step + 1);
                Span<kSound>(v, -v->step, n, out);
                frames -= n;
                continue;
            }
            v->pos = 2 * startPos - v->pos;  // mirror at the loop start
            v->backward = false;
        }
    }
}

}  // namespace

void StartVoice(Voice* voice, const Sample& sample, int64_t startFrame) {
    voice->data = sample.data.data();
    voice->length = static_cast<int64_t>(sample.data.size());
    // A loop that does not fit the data is ignored and the sample plays once. The non-zero length
    // also keeps Traverse's remainder from dividing by zero.
    const bool looped = sample.loop != LoopType::None && sample.loopLength > 0 &&
                        static_cast<int64_t>(sample.loopStart) + sample.loopLength <= voice->length;
    voice->loopStart = looped ? sample.loopStart : 0;
    voice->loopEnd = looped ? static_cast<int64_t>(sample.loopStart) + sample.loopLength : 0;
    voice->pingPong = looped && sample.loop == LoopType::PingPong;
    voice->backward = false;
    // Set this flag after StartVoice, and before a SetVoiceGain that jumps to zero, since
    // FinishRamp tests it immediately.
    voice->releaseAtSilence = false;
    voice->pos = startFrame << 32;
    voice->active = voice->length > 0 && startFrame >= 0 && startFrame < voice->length;
}

void SetVoiceGain(Voice* voice, float left, float right, int32_t rampFrames) {
    voice->targetL = left;
    voice->targetR = right;
    // Asking for the current gain also cancels a running ramp. Otherwise the ramp starts from the
    // present gain, so 0.5 to 1.0 over 4 frames adds 0.125 per frame.
    if (rampFrames <= 0 || (left == voice->gainL && right == voice->gainR)) {
        FinishRamp(voice);
        return;
    }
    voice->rampLeft = rampFrames;
    voice->deltaL = (left - voice->gainL) / static_cast<float>(rampFrames);
    voice->deltaR = (right - voice->gainR) / static_cast<float>(rampFrames);
}

bool VoiceAudible(const Voice& voice) {
    return voice.active && (voice.gainL != 0.0f || voice.gainR != 0.0f || voice.rampLeft > 0);
}

void MixVoice(Voice* voice, float* out, int32_t frames) {
    // Traverse divides by `step`, so zero must not reach it.
    if (!voice->active || voice->step <= 0)
        return;
    if (VoiceAudible(*voice))
        Traverse<true>(voice, out, frames);
    else
        Traverse<false>(voice, out, frames);
}

void AdvanceVoice(Voice* voice, int32_t frames) {
    if (!voice->active || voice->step <= 0)
        return;
    Traverse<false>(voice, nullptr, frames);
}

}  // namespace audio
