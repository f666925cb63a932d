// The sequencer (orders, rows, ticks, effects, envelopes) and the render loop around the mixer.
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
#include <vector>

#include "audio/mixer.h"
#include "audio/player_internal.h"
#include "audio/tables.h"

namespace audio {
namespace {

constexpr int kBlockFrames = 512;
constexpr int kGhostVoices = kMaxChannels;  // voices fading out after a note was replaced

enum Effect : uint8_t {
    kArpeggio = 0x0,
    kPortaUp = 0x1,
    kPortaDown = 0x2,
    kTonePorta = 0x3,
    kVibrato = 0x4,
    kTonePortaVolSlide = 0x5,
    kVibratoVolSlide = 0x6,
    kTremolo = 0x7,
    kPanning = 0x8,
    kSampleOffset = 0x9,
    kVolumeSlide = 0xA,
    kPositionJump = 0xB,
    kSetVolume = 0xC,
    kPatternBreak = 0xD,
    kExtended = 0xE,
    kSpeedTempo = 0xF,
    kGlobalVolume = 16,
    kGlobalVolumeSlide = 17,
    kKeyOff = 20,
    kEnvelopePosition = 21,
    kPanningSlide = 25,
    kMultiRetrig = 27,
    kTremor = 29,
    kExtraFine = 33,
};

struct Channel {
    Cell cell;
    const Instrument* instrument = nullptr;
    int instrumentNumber = 0;
    const Sample* sample = nullptr;
    int note = 0;  // with relative note
    int finetune = 0;
    int32_t period = 0;
    int32_t targetPeriod = 0;
    int32_t periodDelta = 0;  // vibrato
    int32_t outputPeriod = 0;
    int arpeggio = 0;  // semitones this tick
    int volume = 0;
    int volumeDelta = 0;  // tremolo
    bool tremorMute = false;
    int outputVolume = 0;
    int panning = 128;

    // Effect memories (FastTracker 2 keeps one per command; ProTracker only a few).
    uint8_t portaUp = 0, portaDown = 0, tonePortaSpeed = 0;
    uint8_t vibratoSpeed = 0, vibratoDepth = 0, tremoloSpeed = 0, tremoloDepth = 0;
    uint8_t volumeSlide = 0, finePortaUp = 0, finePortaDown = 0, extraFineUp = 0, extraFineDown = 0;
    uint8_t fineVolumeUp = 0, fineVolumeDown = 0, globalSlide = 0, panningSlide = 0;
    uint8_t retrigVolume = 0, retrigTicks = 0, tremorParam = 0, sampleOffset = 0;

    int vibratoPos = 0, vibratoWave = 0, tremoloPos = 0, tremoloWave = 0;
    bool glissando = false;  // E3x: tone portamento sounds in semitone steps
    int loopRow = 0, loopCount = 0;
    int retrigCounter = 0, tremorCounter = 0;
    int delayTick = -1;  // EDx: the tick the row's note starts on, -1 = none

    bool keyOn = true;
    int volumeEnvTick = 0, panningEnvTick = 0;
    int envelopeVolume = 64, envelopePanning = 32;
    int fadeout = 65536;
    int autoVibratoPos = 0, autoVibratoAmp = 0;
};

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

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
// from the loop end back to the loop start.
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

// Output gain for a full-scale sample at full volume, centred (each side then gets gain/sqrt 2).
// MOD: the Amiga's channels share two outputs, so the sum of all channels is normalised to the
// level of four (0.4 each); more channels get proportionally less. XM: FastTracker 2 mixes at
// a fixed level and songs leave the headroom in their volumes and envelopes; only beyond 12
// channels is the level brought down (square root: busy songs rarely add up in phase).
// The absolute levels match the loudness of real songs as other players render them.
float HeadroomGain(ModuleFormat format, int channels) {
    if (format == ModuleFormat::Mod)
        return 1.6f / static_cast<float>(std::max(channels, 4));
    return 0.315f * std::min(1.0f, std::sqrt(12.0f / static_cast<float>(channels)));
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

// All of the player; Player::State (private in the public header) is a thin name for it, so the
// debug view below can reach it without a friend declaration in the public API.
struct PlayerState {
    const Module& module;
    PlayerOptions options;
    bool xm;
    int channels;

    int speed, tempo, globalVolume;
    int order = 0, row = 0, tick = 0;
    int patternDelay = 0;       // rows still to repeat
    bool repeatingRow = false;  // inside a pattern delay: no new notes
    int jumpOrder = -1;         // Bxx
    int breakRow = -1;          // Dxx (the first on the row)
    bool jumpPending = false;
    int loopJumpRow = -1;   // E6x jumping back
    int carryRow = 0;       // XM: where the next pattern starts after an E6x loop
    bool songStop = false;  // MOD F00

    uint32_t tickFramesLeft = 0;
    bool tickStarted = false;
    uint64_t framesRendered = 0;
    bool firstLoopKnown = false;
    uint64_t framesToFirstLoop = 0;
    bool ended = false;

    float masterGain;
    int32_t rampFrames;
    int nextGhost = 0;

    std::vector<uint8_t> visited;  // orders.size() * kMaxRows
    Channel ch[kMaxChannels];
    Voice voices[kMaxChannels + kGhostVoices];
    float mix[kBlockFrames * 2];

    PlayerState(const Module& m, const PlayerOptions& o) : module(m), options(o) {
        xm = m.format == ModuleFormat::Xm;
        channels = Clamp(m.channels, 1, kMaxChannels);
        speed = Clamp(m.initialSpeed, 1, 255);
        tempo = Clamp(m.initialTempo, 32, 255);
        globalVolume = Clamp(m.initialGlobalVolume, 0, 64);
        options.sampleRate =
            std::min<uint32_t>(std::max<uint32_t>(options.sampleRate, 8000), 192000);
        options.stereoSeparation = Clamp(options.stereoSeparation, 0, 100);
        masterGain = HeadroomGain(m.format, channels);
        rampFrames = options.volumeRamping ? static_cast<int32_t>(options.sampleRate / 1000) : 0;
        visited.assign(m.orders.size() * kMaxRows, 0);
        for (int c = 0; c < channels; ++c)
            ch[c].panning =
                c < static_cast<int>(m.channelPanning.size()) ? m.channelPanning[c] : 128;
        if (m.orders.empty() || PatternAt(0) == nullptr)
            ended = true;
        else
            EnterRow(0, 0);
    }

    // ---- song position -------------------------------------------------------------------

    const Pattern* PatternAt(int orderIndex) const {
        if (orderIndex < 0 || orderIndex >= static_cast<int>(module.orders.size()))
            return nullptr;
        const size_t p = module.orders[orderIndex];
        if (p >= module.patterns.size())
            return nullptr;
        const Pattern& pattern = module.patterns[p];
        if (pattern.rows == 0 ||
            pattern.cells.size() < static_cast<size_t>(pattern.rows) * channels)
            return nullptr;
        return &pattern;
    }

    int RowsAt(int orderIndex) const {
        const Pattern* p = PatternAt(orderIndex);
        return p ? std::min<int>(p->rows, kMaxRows) : 0;
    }

    void SongLooped() {
        if (!firstLoopKnown) {
            firstLoopKnown = true;
            framesToFirstLoop = framesRendered;
        }
        if (!options.loop) {
            ended = true;
            return;
        }
        std::fill(visited.begin(), visited.end(), 0);
    }

    void EnterRow(int newOrder, int newRow) {
        const size_t key = static_cast<size_t>(newOrder) * kMaxRows + newRow;
        if (visited[key]) {
            SongLooped();
            if (ended)
                return;
        }
        visited[key] = 1;
        order = newOrder;
        row = newRow;
    }

    int WrapOrder(int o) const {
        const int count = static_cast<int>(module.orders.size());
        if (o >= 0 && o < count && PatternAt(o))
            return o;
        const int restart = module.restartPosition < count ? module.restartPosition : 0;
        return PatternAt(restart) ? restart : 0;
    }

    void NextRow() {
        int newOrder = order;
        int newRow;
        if (songStop) {
            songStop = false;
            SongLooped();
            if (ended)
                return;
            newOrder = WrapOrder(static_cast<int>(module.orders.size()));
            newRow = 0;
            std::fill(visited.begin(), visited.end(), 0);
        } else if (jumpPending) {
            newOrder = jumpOrder >= 0 ? jumpOrder : order + 1;
            newRow = breakRow >= 0 ? breakRow : 0;
            carryRow = 0;
        } else if (loopJumpRow >= 0) {
            newRow = loopJumpRow;
        } else {
            newRow = row + 1;
            if (newRow >= RowsAt(order)) {
                newOrder = order + 1;
                newRow = xm ? carryRow : 0;
                carryRow = 0;
            }
        }
        jumpPending = false;
        jumpOrder = -1;
        breakRow = -1;
        loopJumpRow = -1;
        newOrder = WrapOrder(newOrder);
        if (newRow >= RowsAt(newOrder))
            newRow = 0;
        EnterRow(newOrder, newRow);
    }

    void AdvanceTick() {
        if (++tick < speed)
            return;
        tick = 0;
        if (patternDelay > 0) {
            --patternDelay;
            repeatingRow = true;
            return;
        }
        repeatingRow = false;
        NextRow();
    }

    // ---- pitch ---------------------------------------------------------------------------

    bool Linear() const { return xm && module.linearFrequencies; }

    int32_t PeriodOf(int note, int finetune) const {
        note = Clamp(note, 1, 120);
        return Linear() ? LinearPeriod(note, finetune) : AmigaPeriod(note, finetune);
    }

    // Amiga arpeggio steps along the period table from the note nearest the current period, as
    // ProTracker does, so the chord stays in tune even after a slide.
    int32_t ArpeggioPeriod(const Channel& c) const {
        int base = std::max(1, c.note - 24);  // slides rarely go further than two octaves
        while (base < 119 && PeriodOf(base, c.finetune) > c.period)
            ++base;
        return PeriodOf(base + c.arpeggio, c.finetune);
    }

    // Glissando: the semitone nearest to the sliding period (same finetune).
    int32_t NearestNotePeriod(const Channel& c) const {
        if (Linear()) {
            const int32_t offset = LinearPeriod(1, c.finetune) - 7680;  // the finetune's share
            const int32_t steps =
                (7680 + offset - c.period + 32) / 64;  // period falls as notes rise
            return 7680 + offset - steps * 64;
        }
        int note = std::max(1, c.note - 24);
        while (note < 119 && PeriodOf(note, c.finetune) > c.period)
            ++note;
        const int32_t below = PeriodOf(note, c.finetune);  // at or below the period
        const int32_t above = note > 1 ? PeriodOf(note - 1, c.finetune) : below;
        return (above - c.period) < (c.period - below) ? above : below;
    }

    int32_t MinPeriod() const { return xm ? 1 : 113 * 4; }
    int32_t MaxPeriod() const { return xm ? 32000 : 856 * 4; }

    void SlidePeriod(Channel& c, int amount) {
        c.period = std::min(std::max(c.period + amount, MinPeriod()), MaxPeriod());
    }

    // ---- voices --------------------------------------------------------------------------

    // With ramping, the old note fades out on a spare voice while the new one starts.
    void ReleaseToGhost(int index) {
        Voice& v = voices[index];
        if (rampFrames <= 0 || !VoiceAudible(v))
            return;
        Voice& g = voices[kMaxChannels + nextGhost];
        nextGhost = (nextGhost + 1) % kGhostVoices;
        g = v;
        g.releaseAtSilence = true;
        SetVoiceGain(&g, 0.0f, 0.0f, rampFrames);
    }

    void Trigger(int index, int64_t offset) {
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
            // ProTracker plays a looped sample on from its loop; FastTracker 2 stays silent.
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

    void StopVoice(int index) {
        ReleaseToGhost(index);
        voices[index].active = false;
    }

    // ---- notes and instruments -----------------------------------------------------------

    const Sample* SampleFor(const Instrument* ins, int note) const {
        if (ins == nullptr || ins->samples.empty() || note < 1 || note > kKeyMapSize)
            return nullptr;
        const uint8_t s = ins->keyMap[note - 1];
        return s < ins->samples.size() ? &ins->samples[s] : nullptr;
    }

    void KeyOff(Channel& c) {
        c.keyOn = false;
        if (c.instrument == nullptr || !c.instrument->volumeEnvelope.enabled)
            c.volume = 0;
    }

    void ResetInstrumentState(Channel& c) {
        c.keyOn = true;
        c.volumeEnvTick = c.panningEnvTick = 0;
        c.fadeout = 65536;
        c.autoVibratoPos = 0;
        c.autoVibratoAmp = 0;
        c.tremorCounter = 0;
        c.retrigCounter = 0;
    }

    bool IsTonePorta(const Cell& cell) const {
        return cell.effect == kTonePorta || cell.effect == kTonePortaVolSlide ||
               (xm && (cell.volume >> 4) == 0xF);
    }

    void NoteCell(int index) {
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
                if (cell.effect == kExtended && (cell.param >> 4) == 0x5)
                    c.finetune = ((cell.param & 0xF) ^ 8) * 16 - 128;  // nibble 8..7 = -8..7 steps
                c.note = Clamp(note + s->relativeNote, 1, 119);
                c.period = c.targetPeriod = PeriodOf(c.note, c.finetune);
                int64_t offset = 0;
                if (cell.effect == kSampleOffset) {
                    if (cell.param != 0)
                        c.sampleOffset = cell.param;
                    offset = static_cast<int64_t>(c.sampleOffset) * 256;
                }
                if (c.vibratoWave < 4)
                    c.vibratoPos = 0;
                if (c.tremoloWave < 4)
                    c.tremoloPos = 0;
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

    // ---- effects -------------------------------------------------------------------------

    void VolumeSlide(Channel& c, uint8_t param) {
        if (param >> 4)
            c.volume = std::min(64, c.volume + (param >> 4));
        else
            c.volume = std::max(0, c.volume - (param & 0xF));
    }

    void TonePorta(Channel& c) {
        if (c.targetPeriod == 0 || c.period == 0)
            return;
        const int speed = c.tonePortaSpeed * 4;
        if (c.period < c.targetPeriod)
            c.period = std::min(c.period + speed, c.targetPeriod);
        else if (c.period > c.targetPeriod)
            c.period = std::max(c.period - speed, c.targetPeriod);
    }

    void Vibrato(Channel& c) {
        c.periodDelta = WaveformValue(c.vibratoWave, c.vibratoPos) * c.vibratoDepth / 32;
        c.vibratoPos = (c.vibratoPos + c.vibratoSpeed) & 63;
    }

    void Tremolo(Channel& c) {
        c.volumeDelta = WaveformValue(c.tremoloWave, c.tremoloPos) * c.tremoloDepth / 64;
        c.tremoloPos = (c.tremoloPos + c.tremoloSpeed) & 63;
    }

    void MultiRetrig(int index) {
        Channel& c = ch[index];
        const int ticks = c.retrigTicks;
        if (ticks == 0 || ++c.retrigCounter < ticks)
            return;
        c.retrigCounter = 0;
        static const int8_t kAdd[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
        int v = c.volume + kAdd[c.retrigVolume];
        if (c.retrigVolume == 6)
            v = v * 2 / 3;
        if (c.retrigVolume == 7)
            v = v / 2;
        if (c.retrigVolume == 14)
            v = v * 3 / 2;
        if (c.retrigVolume == 15)
            v = v * 2;
        c.volume = Clamp(v, 0, 64);
        Trigger(index, 0);
    }

    void Tremor(Channel& c) {
        const int on = (c.tremorParam >> 4) + 1;
        const int off = (c.tremorParam & 0xF) + 1;
        c.tremorMute = c.tremorCounter >= on;
        c.tremorCounter = (c.tremorCounter + 1) % (on + off);
    }

    void PatternLoop(Channel& c, int x) {
        if (x == 0) {
            c.loopRow = row;
            return;
        }
        if (c.loopCount == 0)
            c.loopCount = x;
        else if (--c.loopCount == 0)
            return;
        loopJumpRow = c.loopRow;
        if (xm)
            carryRow = c.loopRow;
        // The rows of the loop are played again on purpose: they must not count as a song loop.
        for (int r = c.loopRow; r <= row && r < kMaxRows; ++r)
            visited[static_cast<size_t>(order) * kMaxRows + r] = 0;
    }

    void SetSpeedTempo(uint8_t param) {
        if (param == 0) {
            if (!xm)
                songStop = true;  // ProTracker: the song stops here
        } else if (param < 0x20) {
            speed = param;
        } else {
            tempo = param;
        }
    }

    void ExtendedTick0(int index, uint8_t param) {
        Channel& c = ch[index];
        const int x = param & 0xF;
        switch (param >> 4) {
            case 0x1:
                if (xm && x)
                    c.finePortaUp = static_cast<uint8_t>(x);
                SlidePeriod(c, -4 * (xm ? c.finePortaUp : x));
                break;
            case 0x2:
                if (xm && x)
                    c.finePortaDown = static_cast<uint8_t>(x);
                SlidePeriod(c, 4 * (xm ? c.finePortaDown : x));
                break;
            case 0x3:
                c.glissando = x != 0;
                break;
            case 0x4:
                c.vibratoWave = x;
                break;
            case 0x5:
                if (c.cell.note == 0)
                    c.finetune = (x ^ 8) * 16 - 128;
                break;
            case 0x6:
                PatternLoop(c, x);
                break;
            case 0x7:
                c.tremoloWave = x;
                break;
            case 0x8:
                c.panning = x * 17;
                break;
            case 0xA:
                if (xm && x)
                    c.fineVolumeUp = static_cast<uint8_t>(x);
                c.volume = std::min(64, c.volume + (xm ? c.fineVolumeUp : x));
                break;
            case 0xB:
                if (xm && x)
                    c.fineVolumeDown = static_cast<uint8_t>(x);
                c.volume = std::max(0, c.volume - (xm ? c.fineVolumeDown : x));
                break;
            case 0xC:
                if (x == 0)
                    c.volume = 0;
                break;
            case 0xE:
                // Both trackers let each EEx on the row overwrite the last: the rightmost wins.
                patternDelay = x;
                break;
            default:
                break;
        }
    }

    void EffectTick0(int index) {
        Channel& c = ch[index];
        const uint8_t p = c.cell.param;
        switch (c.cell.effect) {
            case kPortaUp:
                if (p)
                    c.portaUp = p;
                break;
            case kPortaDown:
                if (p)
                    c.portaDown = p;
                break;
            case kTonePorta:
                if (p)
                    c.tonePortaSpeed = p;
                break;
            case kVibrato:
                if (p >> 4)
                    c.vibratoSpeed = p >> 4;
                if (p & 0xF)
                    c.vibratoDepth = p & 0xF;
                break;
            case kTremolo:
                if (p >> 4)
                    c.tremoloSpeed = p >> 4;
                if (p & 0xF)
                    c.tremoloDepth = p & 0xF;
                break;
            case kTonePortaVolSlide:
            case kVibratoVolSlide:
            case kVolumeSlide:
                if (p)
                    c.volumeSlide = p;
                break;
            case kPanning:
                c.panning = p;
                break;
            case kPositionJump:
                jumpOrder = p;
                jumpPending = true;
                break;
            case kSetVolume:
                c.volume = std::min<int>(p, 64);
                break;
            case kPatternBreak:
                if (breakRow < 0)
                    breakRow = (p >> 4) * 10 + (p & 0xF);  // the first D wins
                jumpPending = true;
                break;
            case kExtended:
                ExtendedTick0(index, p);
                break;
            case kSpeedTempo:
                SetSpeedTempo(p);
                break;
            case kGlobalVolume:
                if (xm)
                    globalVolume = std::min<int>(p, 64);
                break;
            case kGlobalVolumeSlide:
                if (p)
                    c.globalSlide = p;
                break;
            case kKeyOff:
                if (p == 0)
                    KeyOff(c);
                break;
            case kEnvelopePosition:
                c.volumeEnvTick = p;
                if (c.instrument && c.instrument->volumeEnvelope.sustain)
                    c.panningEnvTick = p;
                break;
            case kPanningSlide:
                if (p)
                    c.panningSlide = p;
                break;
            case kMultiRetrig:
                if (p >> 4)
                    c.retrigVolume = p >> 4;
                if (p & 0xF)
                    c.retrigTicks = p & 0xF;
                break;
            case kTremor:
                if (p)
                    c.tremorParam = p;
                break;
            case kExtraFine: {
                const int x = p & 0xF;
                if ((p >> 4) == 1) {
                    if (x)
                        c.extraFineUp = static_cast<uint8_t>(x);
                    SlidePeriod(c, -c.extraFineUp);
                } else if ((p >> 4) == 2) {
                    if (x)
                        c.extraFineDown = static_cast<uint8_t>(x);
                    SlidePeriod(c, c.extraFineDown);
                }
                break;
            }
            default:
                break;
        }
    }

    void VolumeColumnTick0(Channel& c) {
        const int v = c.cell.volume;
        const int x = v & 0xF;
        if (v >= 0x10 && v <= 0x50) {
            c.volume = v - 0x10;
            return;
        }
        switch (v >> 4) {
            case 0x8:
                c.volume = std::max(0, c.volume - x);
                break;
            case 0x9:
                c.volume = std::min(64, c.volume + x);
                break;
            case 0xA:
                c.vibratoSpeed = static_cast<uint8_t>(x);
                break;
            case 0xB:
                if (x)
                    c.vibratoDepth = static_cast<uint8_t>(x);
                break;
            case 0xC:
                c.panning = x * 17;
                break;
            case 0xF:
                if (x)
                    c.tonePortaSpeed = static_cast<uint8_t>(x << 4);
                break;
            default:
                break;
        }
    }

    void VolumeColumnTick(Channel& c) {
        const int x = c.cell.volume & 0xF;
        switch (c.cell.volume >> 4) {
            case 0x6:
                c.volume = std::max(0, c.volume - x);
                break;
            case 0x7:
                c.volume = std::min(64, c.volume + x);
                break;
            case 0xB:
                Vibrato(c);
                break;
            case 0xD:
                c.panning = std::max(0, c.panning - x);
                break;
            case 0xE:
                c.panning = std::min(255, c.panning + x);
                break;
            case 0xF:
                TonePorta(c);
                break;
            default:
                break;
        }
    }

    // Effects that act on the ticks after the first (and on every tick of a delayed row).
    void EffectTick(int index) {
        Channel& c = ch[index];
        const uint8_t p = c.cell.param;
        if (xm)
            VolumeColumnTick(c);
        switch (c.cell.effect) {
            case kArpeggio:
                if (p) {
                    const int phase = tick % 3;
                    c.arpeggio = phase == 0 ? 0 : (phase == 1 ? p >> 4 : p & 0xF);
                }
                break;
            case kPortaUp:
                SlidePeriod(c, -4 * (xm ? c.portaUp : p));
                break;
            case kPortaDown:
                SlidePeriod(c, 4 * (xm ? c.portaDown : p));
                break;
            case kTonePorta:
                TonePorta(c);
                break;
            case kVibrato:
                Vibrato(c);
                break;
            case kTonePortaVolSlide:
                TonePorta(c);
                VolumeSlide(c, xm ? c.volumeSlide : p);
                break;
            case kVibratoVolSlide:
                Vibrato(c);
                VolumeSlide(c, xm ? c.volumeSlide : p);
                break;
            case kTremolo:
                Tremolo(c);
                break;
            case kVolumeSlide:
                VolumeSlide(c, xm ? c.volumeSlide : p);
                break;
            case kExtended: {
                const int x = p & 0xF;
                if ((p >> 4) == 0x9 && x && tick > 0 && tick % x == 0)
                    Trigger(index, 0);
                if ((p >> 4) == 0xC && tick == x)
                    c.volume = 0;
                break;
            }
            case kGlobalVolumeSlide:
                if (c.globalSlide >> 4)
                    globalVolume = std::min(64, globalVolume + (c.globalSlide >> 4));
                else
                    globalVolume = std::max(0, globalVolume - (c.globalSlide & 0xF));
                break;
            case kKeyOff:
                if (tick == p)
                    KeyOff(c);
                break;
            case kPanningSlide:
                if (c.panningSlide >> 4)
                    c.panning = std::min(255, c.panning + (c.panningSlide >> 4));
                else
                    c.panning = std::max(0, c.panning - (c.panningSlide & 0xF));
                break;
            case kMultiRetrig:
                MultiRetrig(index);
                break;
            case kTremor:
                Tremor(c);
                break;
            default:
                break;
        }
    }

    bool KeepsVibrato(const Cell& cell) const {
        return cell.effect == kVibrato || cell.effect == kVibratoVolSlide ||
               (xm && (cell.volume >> 4) == 0xB);
    }

    void StartRow() {
        const Pattern& pattern = *PatternAt(order);
        for (int i = 0; i < channels; ++i) {
            Channel& c = ch[i];
            c.cell = pattern.cells[static_cast<size_t>(row) * channels + i];
            c.arpeggio = 0;
            if (!KeepsVibrato(c.cell))
                c.periodDelta = 0;
            if (c.cell.effect != kTremolo)
                c.volumeDelta = 0;
            if (c.cell.effect != kTremor)
                c.tremorMute = false;
            c.delayTick = -1;
            if (c.cell.effect == kExtended && (c.cell.param >> 4) == 0xD && (c.cell.param & 0xF)) {
                c.delayTick = c.cell.param & 0xF;  // the note waits (never comes if >= speed)
            } else {
                NoteCell(i);
                if (xm)
                    VolumeColumnTick0(c);
            }
            EffectTick0(i);
        }
    }

    // ---- per tick ------------------------------------------------------------------------

    void ProcessTick() {
        if (tick == 0 && !repeatingRow) {
            StartRow();
        } else {
            for (int i = 0; i < channels; ++i) {
                Channel& c = ch[i];
                if (c.delayTick == tick && !repeatingRow) {
                    NoteCell(i);
                    if (xm)
                        VolumeColumnTick0(c);
                }
                c.arpeggio = 0;
                EffectTick(i);
            }
        }
        for (int i = 0; i < channels; ++i) {
            UpdateInstrument(ch[i]);
            UpdateVoice(i);
        }
        // A whole number of frames per tick, rounded down and not carried: this is how the
        // trackers' own timers and other players count, and the song lengths they report (the
        // corpus oracle) only come out exact this way.
        tickFramesLeft =
            static_cast<uint32_t>(uint64_t{options.sampleRate} * 5 / (uint32_t(tempo) * 2));
    }

    void UpdateInstrument(Channel& c) {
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

    void UpdateVoice(int index) {
        Channel& c = ch[index];
        Voice& v = voices[index];
        int32_t period = c.period + c.periodDelta;
        if (c.glissando && IsTonePorta(c.cell))
            period += NearestNotePeriod(c) - c.period;
        const Instrument* ins = c.instrument;
        if (xm && ins && ins->vibratoDepth)
            period += AutoVibratoValue(ins->vibratoType, c.autoVibratoPos) * c.autoVibratoAmp /
                      (64 * 256);
        double freq = 0.0;
        if (Linear()) {
            period -= c.arpeggio * 64;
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

    // ---- rendering -----------------------------------------------------------------------

    void MixBlock(int16_t* out, int frames) {
        std::memset(mix, 0, sizeof(float) * 2 * frames);
        for (Voice& v : voices)
            MixVoice(&v, mix, frames);
        for (int i = 0; i < frames * 2; ++i)
            out[i] = ToPcm16(mix[i]);
    }

    size_t Render(int16_t* out, size_t frames) {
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
};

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
