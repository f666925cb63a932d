// The player's public interface and its core: pitch, notes and instruments, voices, the render
// loop around the mixer, and the debug view. The sequencer's other parts are in
// audio/player_flow.cpp, audio/player_effects.cpp and audio/player_envelopes.cpp.
//
// One engine serves both flavours; the differences are ProTracker's versus FastTracker 2's
// rules, switched on Module::format at the few places where they differ (effect memories,
// F00, sample offset past the end, the pattern-loop row carried into the next pattern, volume
// column, instruments).
//
// Timing: each tick lasts floor(sampleRate * 2.5 / tempo) frames, so the frame count of a song is
// exact and independent of Render's chunking.
#include "audio/player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/player_internal.h"
#include "audio/player_state.h"
#include "audio/tables.h"

namespace audio {
namespace {

// Output gain for a full-scale sample at full volume, centred (each side then gets gain/sqrt 2).
// The levels follow the reference player (libopenmpt), whose rules are these:
//  - MOD: the channels share the level of four Amiga voices, so each channel's pre-amp falls as
//    1/channels, but not below its value at 8 channels; from there on the level stays put.
//  - XM: one level whatever the channel count (its FT2-compatible mix modes skip the
//    channel-count pre-amp). What differs is the pan law: files it recognises as saved by
//    FastTracker 2 get FT2's constant-power law, as here; files from other trackers (MilkyTracker
//    without a version, this project's composer) a linear law, which plays a centred sound 3 dB
//    below a hard-panned one. Hard-panned sound is 1.5 dB quieter here than in the reference,
//    centred sound from other trackers 1.5 dB louder: the middle of the two laws, so that every
//    XM lands within +-1.5 dB of the reference (FT2's files at -1.5, the others between -1.5
//    and +1.5 by how much of their sound is centred). No gain by channel count does better,
//    since the spread comes from the pan law, not from the channels.
// Pinned by PlayerMixer.LevelByFormatAndChannelCount and
// OwnPiece.LoudnessIsWithinTheGainRulesBound.
float HeadroomGain(ModuleFormat format, int channels) {
    if (format == ModuleFormat::Mod)
        return 1.6f / static_cast<float>(Clamp(channels, 4, 8));
    return 0.315f;
}

// Clips to 16 bits and rounds to nearest: adding 1.5 * 2^23 leaves the rounded integer in the
// low mantissa bits, which avoids a library call per sample and lets the loop vectorise.
inline int16_t ToPcm16(float x) {
    x = std::min(32767.0f, std::max(-32768.0f, x)) + 12582912.0f;
    int32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return static_cast<int16_t>(bits - 0x4B400000);
}

}  // namespace

PlayerState::PlayerState(const Module& m, const PlayerOptions& o) : module(m), options(o) {
    xm = m.format == ModuleFormat::Xm;
    channels = Clamp(m.channels, 1, kMaxChannels);
    speed = Clamp(m.initialSpeed, 1, 255);
    tempo = Clamp(m.initialTempo, 32, 255);
    globalVolume = Clamp(m.initialGlobalVolume, 0, 64);
    options.sampleRate = std::min<uint32_t>(std::max<uint32_t>(options.sampleRate, 8000), 192000);
    options.stereoSeparation = Clamp(options.stereoSeparation, 0, 100);
    masterGain = HeadroomGain(m.format, channels);
    rampFrames = options.volumeRamping ? static_cast<int32_t>(options.sampleRate / 1000) : 0;
    visited.assign(m.orders.size() * kMaxRows, 0);
    for (int c = 0; c < channels; ++c)
        ch[c].panning = c < static_cast<int>(m.channelPanning.size()) ? m.channelPanning[c] : 128;
    if (m.orders.empty() || PatternAt(0) == nullptr)
        ended = true;
    else
        EnterRow(0, 0);
}

int32_t PlayerState::PeriodOf(int note, int finetune) const {
    note = Clamp(note, 1, 120);
    if (Linear())
        return LinearPeriod(note, finetune);
    return xm ? AmigaPeriod(note, finetune) : ProTrackerPeriod(note, finetune);
}

int32_t PlayerState::ArpeggioPeriod(const Channel& c) const {
    if (xm)
        return AmigaSemitonePeriod(c.period, c.finetune, c.arpeggio);
    int base = std::max(1, c.note - 24);  // slides rarely go further than two octaves
    while (base < 119 && PeriodOf(base, c.finetune) > c.period)
        ++base;
    return PeriodOf(base + c.arpeggio, c.finetune);
}

int32_t PlayerState::NearestNotePeriod(const Channel& c) const {
    if (Linear()) {
        const int32_t offset = LinearPeriod(1, c.finetune) - 7680;   // the finetune's share
        const int32_t steps = (7680 + offset - c.period + 32) / 64;  // period falls as notes rise
        return 7680 + offset - steps * 64;
    }
    if (xm)
        return AmigaSemitonePeriod(c.period, c.finetune, 0);
    int note = std::max(1, c.note - 24);
    while (note < 119 && PeriodOf(note, c.finetune) > c.period)
        ++note;
    const int32_t below = PeriodOf(note, c.finetune);  // at or below the period
    const int32_t above = note > 1 ? PeriodOf(note - 1, c.finetune) : below;
    return (above - c.period) < (c.period - below) ? above : below;
}

void PlayerState::SlidePeriod(Channel& c, int amount) {
    c.period = std::min(std::max(c.period + amount, MinPeriod()), MaxPeriod());
}

void PlayerState::ReleaseToGhost(int index) {
    Voice& v = voices[index];
    if (rampFrames <= 0 || !VoiceAudible(v))
        return;
    Voice& g = voices[kMaxChannels + nextGhost];
    nextGhost = (nextGhost + 1) % kGhostVoices;
    g = v;
    g.releaseAtSilence = true;
    SetVoiceGain(&g, 0.0f, 0.0f, rampFrames);
}

void PlayerState::Trigger(int index, int64_t offset) {
    Channel& c = ch[index];
    Voice& v = voices[index];
    ReleaseToGhost(index);
    if (c.sample == nullptr || c.sample->data.empty()) {
        v.active = false;
        return;
    }
    const Sample& s = *c.sample;
    const int64_t length = static_cast<int64_t>(s.data.size());
    if (offset >= length) {
        // ProTracker plays a looped sample on from its loop; FastTracker 2 stays silent (pinned
        // by TickTest/ModSampleOffsetPastTheEndPlaysTheLoop and XmSampleOffsetPastTheEndIsSilent).
        if (!xm && s.loop != LoopType::None && s.loopLength > 0)
            offset = s.loopStart;
        else {
            v.active = false;
            return;
        }
    }
    StartVoice(&v, s, offset);
    if (rampFrames > 0) {
        v.gainL = v.gainR = 0.0f;
        v.rampLeft = 0;
    }
}

void PlayerState::StopVoice(int index) {
    ReleaseToGhost(index);
    voices[index].active = false;
}

const Sample* PlayerState::SampleFor(const Instrument* ins, int note) const {
    if (ins == nullptr || ins->samples.empty() || note < 1 || note > kKeyMapSize)
        return nullptr;
    const uint8_t s = ins->keyMap[note - 1];
    return s < ins->samples.size() ? &ins->samples[s] : nullptr;
}

void PlayerState::KeyOff(Channel& c) {
    c.keyOn = false;
    if (c.instrument == nullptr || !c.instrument->volumeEnvelope.enabled)
        c.volume = 0;
}

void PlayerState::ResetInstrumentState(Channel& c) {
    c.keyOn = true;
    c.volumeEnvTick = c.panningEnvTick = 0;
    c.fadeout = 65536;
    c.autoVibratoPos = 0;
    c.autoVibratoAmp = 0;
    c.tremorCounter = 0;
    c.retrigCounter = 0;
}

bool PlayerState::IsTonePorta(const Cell& cell) const {
    return cell.effect == kTonePorta || cell.effect == kTonePortaVolSlide ||
           (xm && (cell.volume >> 4) == kVolTonePorta);
}

void PlayerState::NoteCell(int index) {
    Channel& c = ch[index];
    const Cell& cell = c.cell;
    int note = cell.note;
    const int insNumber = cell.instrument;
    if (xm && note == kNoteKeyOff) {
        KeyOff(c);
        return;
    }
    if (note > kKeyMapSize)
        note = 0;
    const Instrument* newIns = nullptr;
    if (insNumber != 0) {
        if (insNumber <= static_cast<int>(module.instruments.size()))
            newIns = &module.instruments[insNumber - 1];
        c.instrument = newIns;
        c.instrumentNumber = insNumber;
    }
    if (note != 0) {
        const bool porta = IsTonePorta(cell) && c.sample != nullptr && voices[index].active;
        const Sample* s = SampleFor(c.instrument, note);
        if (porta) {
            c.targetPeriod = PeriodOf(note + c.sample->relativeNote, c.finetune);
        } else if (s == nullptr) {
            c.sample = nullptr;
            StopVoice(index);
        } else {
            c.sample = s;
            c.finetune = s->finetune;
            if (IsExtended(cell, kSetFinetune))
                c.finetune = SetFinetuneValue(cell.param & 0xF);
            c.note = Clamp(note + s->relativeNote, 1, 119);
            c.period = c.targetPeriod = PeriodOf(c.note, c.finetune);
            int64_t offset = 0;
            if (cell.effect == kSampleOffset)
                offset = static_cast<int64_t>(Remember(c.sampleOffset, cell.param)) * 256;
            c.vibrato.Restart();
            c.tremolo.Restart();
            Trigger(index, offset);
        }
    }
    if (insNumber != 0 && newIns != nullptr) {
        const Sample* s = c.sample;
        if (!xm || note == 0) {
            const Sample* mapped = SampleFor(newIns, note ? note : (c.note ? c.note : 49));
            if (!xm || s == nullptr)
                s = mapped ? mapped : s;
        }
        if (s != nullptr) {
            c.volume = s->volume;
            if (s->hasPanning)
                c.panning = s->panning;
        }
        if (xm)
            ResetInstrumentState(c);
    }
}

void PlayerState::UpdateVoice(int index) {
    Channel& c = ch[index];
    Voice& v = voices[index];
    int32_t period = c.period + c.periodDelta;
    if (c.glissando && IsTonePorta(c.cell))
        period += NearestNotePeriod(c) - c.period;
    const Instrument* ins = c.instrument;
    if (xm && ins && ins->vibratoDepth)
        period +=
            AutoVibratoValue(ins->vibratoType, c.autoVibratoPos) * c.autoVibratoAmp / (64 * 256);
    double freq = 0.0;
    if (Linear()) {
        // FastTracker 2 plays an arpeggio's upper notes from the note nearest the period, so
        // after a slide the chord lands on whole semitones again (pinned by
        // TickTest/XmArpeggioAfterASlideStartsFromTheNearestNote).
        if (c.arpeggio)
            period += NearestNotePeriod(c) - c.arpeggio * 64 - c.period;
        period = std::max(period, 1);
        freq = LinearFrequency(period);
    } else {
        if (c.arpeggio)
            period += ArpeggioPeriod(c) - c.period;
        period = std::max(period, 1);
        freq = AmigaFrequency(period, !xm);
    }
    c.outputPeriod = period;
    v.step = c.period > 0 ? static_cast<int64_t>(freq / options.sampleRate * 4294967296.0) : 0;

    c.outputVolume = c.tremorMute ? 0 : Clamp(c.volume + c.volumeDelta, 0, 64);
    const float gain = masterGain * (c.outputVolume / 64.0f) * (c.envelopeVolume / 64.0f) *
                       (c.fadeout / 65536.0f) * (globalVolume / 64.0f);
    int pan = c.panning;
    if (xm && ins && ins->panningEnvelope.enabled)
        pan += (c.envelopePanning - 32) * (128 - std::abs(pan - 128)) / 32;
    pan = 128 + (Clamp(pan, 0, 255) - 128) * options.stereoSeparation / 100;
    // Constant-power panning: a sound keeps its loudness wherever it is placed. 128 is the
    // exact centre, 0 and 255 the hard sides.
    pan = Clamp(pan, 0, 255);
    const float right = pan <= 128 ? pan / 256.0f : 0.5f + (pan - 128) / 254.0f;
    SetVoiceGain(&v, gain * std::sqrt(1.0f - right), gain * std::sqrt(right), rampFrames);
}

void PlayerState::MixBlock(int16_t* out, int frames) {
    std::memset(mix, 0, sizeof(float) * 2 * frames);
    for (Voice& v : voices)
        MixVoice(&v, mix, frames);
    for (int i = 0; i < frames * 2; ++i)
        out[i] = ToPcm16(mix[i]);
}

size_t PlayerState::Render(int16_t* out, size_t frames) {
    size_t done = 0;
    while (done < frames && !ended) {
        if (tickFramesLeft == 0) {
            if (tickStarted)
                AdvanceTick();
            if (ended)
                break;
            ProcessTick();
            tickStarted = true;
            continue;
        }
        const int n = static_cast<int>(std::min<uint64_t>(
            {frames - done, tickFramesLeft, static_cast<uint64_t>(kBlockFrames)}));
        MixBlock(out + done * 2, n);
        done += n;
        tickFramesLeft -= n;
        framesRendered += n;
    }
    return done;
}

struct Player::State : PlayerState {
    using PlayerState::PlayerState;
};

Player::Player(const Module& module, const PlayerOptions& options)
    : state_(new State(module, options)) {}

Player::~Player() {
    delete state_;
}

size_t Player::Render(int16_t* out, size_t frames) {
    return state_->Render(out, frames);
}
bool Player::Ended() const {
    return state_->ended;
}
bool Player::FirstLoopKnown() const {
    return state_->firstLoopKnown;
}
uint64_t Player::FramesToFirstLoop() const {
    return state_->framesToFirstLoop;
}
uint64_t Player::FramesRendered() const {
    return state_->framesRendered;
}
int Player::Order() const {
    return state_->order;
}
int Player::Row() const {
    return state_->row;
}
int Player::Tick() const {
    return state_->tick;
}

namespace {

// Player holds nothing but its state pointer and is standard-layout, so the object and its
// first member are pointer-interconvertible; the pointee is a Player::State, whose only base
// PlayerState sits at its start.
const PlayerState* StateOf(const Player& player) {
    return static_cast<const PlayerState*>(*reinterpret_cast<const void* const*>(&player));
}

}  // namespace

PlayerDebugChannel DebugChannel(const Player& player, int channel) {
    PlayerDebugChannel d;
    const PlayerState* s = StateOf(player);
    if (channel < 0 || channel >= s->channels)
        return d;
    const Channel& c = s->ch[channel];
    const Voice& v = s->voices[channel];
    d.note = c.note;
    d.instrument = c.instrumentNumber;
    d.period = c.period;
    d.outputPeriod = c.outputPeriod;
    d.volume = c.volume;
    d.outputVolume = c.outputVolume;
    d.panning = c.panning;
    d.envelopeVolume = c.envelopeVolume;
    d.envelopePanning = c.envelopePanning;
    d.fadeout = c.fadeout;
    d.keyOn = c.keyOn;
    d.playing = v.active;
    d.position = static_cast<double>(v.pos) / 4294967296.0;
    return d;
}

PlayerDebugSong DebugSong(const Player& player) {
    const PlayerState* s = StateOf(player);
    PlayerDebugSong d;
    d.speed = s->speed;
    d.tempo = s->tempo;
    d.globalVolume = s->globalVolume;
    return d;
}

}  // namespace audio
