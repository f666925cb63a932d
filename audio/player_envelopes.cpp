// FastTracker 2's instrument side, once per tick: the volume and panning envelopes (sustain and
// loop points), the fadeout after key-off and the instrument's auto-vibrato.
#include "audio/player_state.h"

#include <algorithm>

namespace audio {

namespace {

int EnvelopeValue(const Envelope& env, int tick) {
    const int n = env.pointCount;
    if (n <= 0)
        return 64;
    if (tick <= env.points[0].tick)
        return env.points[0].value;
    for (int i = 0; i + 1 < n; ++i) {
        const EnvelopePoint& a = env.points[i];
        const EnvelopePoint& b = env.points[i + 1];
        if (tick < b.tick) {
            const int span = b.tick - a.tick;
            if (span <= 0)
                return b.value;
            return a.value + (b.value - a.value) * (tick - a.tick) / span;
        }
    }
    return env.points[n - 1].value;
}

// Moves an envelope one tick on: holds at the sustain point while the key is down, and jumps
// from the loop end back to the loop start (pinned by
// PlayerInstruments.EnvelopeHoldsAtSustainThenReleasesAndFadesAfterKeyOff and
// EnvelopeLoopRepeats).
void AdvanceEnvelope(const Envelope& env, bool keyOn, int* tick) {
    const int n = env.pointCount;
    if (n <= 0)
        return;
    if (keyOn && env.sustain && env.sustainPoint < n && *tick == env.points[env.sustainPoint].tick)
        return;
    ++*tick;
    if (env.loop && env.loopEnd < n && env.loopStart <= env.loopEnd &&
        *tick == env.points[env.loopEnd].tick)
        *tick = env.points[env.loopStart].tick;
}

}  // namespace

void PlayerState::UpdateInstrument(Channel& c) {
    const Instrument* ins = c.instrument;
    if (!xm || ins == nullptr)
        return;
    if (ins->volumeEnvelope.enabled) {
        c.envelopeVolume = EnvelopeValue(ins->volumeEnvelope, c.volumeEnvTick);
        AdvanceEnvelope(ins->volumeEnvelope, c.keyOn, &c.volumeEnvTick);
    } else {
        c.envelopeVolume = 64;
    }
    if (ins->panningEnvelope.enabled) {
        c.envelopePanning = EnvelopeValue(ins->panningEnvelope, c.panningEnvTick);
        AdvanceEnvelope(ins->panningEnvelope, c.keyOn, &c.panningEnvTick);
    } else {
        c.envelopePanning = 32;
    }
    if (!c.keyOn)
        c.fadeout = std::max(0, c.fadeout - ins->fadeout);
    if (ins->vibratoDepth) {
        const int full = ins->vibratoDepth << 8;
        if (ins->vibratoSweep == 0)
            c.autoVibratoAmp = full;
        else if (c.autoVibratoAmp < full)
            c.autoVibratoAmp = std::min(full, c.autoVibratoAmp + full / ins->vibratoSweep);
        c.autoVibratoPos = (c.autoVibratoPos + ins->vibratoRate) & 255;
    }
}

}  // namespace audio
