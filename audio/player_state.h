// The player's inner state and its parts, shared by the files that make up the sequencer: song
// flow (audio/player_flow.cpp), effects and the volume column (audio/player_effects.cpp),
// envelopes and auto-vibrato (audio/player_envelopes.cpp), and notes, voices, mixing and the
// public interface (audio/player.cpp). Internal to the player; nothing outside audio/ includes it.
//
// Units as in audio/tables.h and audio/mixer.h: periods in the module's own scale (Amiga periods x
// 4, or FastTracker 2's linear periods), volumes 0..64, panning 0..255, envelope values 0..64,
// fadeout 0..65536. One PlayerState per Player, used from one thread at a time.
//
// A comment on a tracker's quirk, here and in the sequencer's files, names the test that pins
// it: Suite.Name for a TEST in audio/player_test.cpp, audio/corpus_test.cpp or
// audio/reference_test.cpp, and TickTest/<case> or FlowTest/<case> for a case of the tables of
// audio/player_test.cpp (gtest filter '*/<case>').
#pragma once

#include <cstdint>
#include <vector>

#include "audio/mixer.h"
#include "audio/module.h"
#include "audio/player.h"

namespace audio {

constexpr int kBlockFrames = 512;
constexpr int kGhostVoices = kMaxChannels;  // voices fading out after a note was replaced

// The effect column: 0x0..0xF in both formats, then FastTracker 2's lettered commands (G = 16,
// H = 17 ... X = 33).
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

// The extended commands, Exy, by their x (y is the command's parameter). E0x (the Amiga's
// filter) and EFx (invert loop) do nothing here.
enum ExtendedEffect : uint8_t {
    kFinePortaUp = 0x1,
    kFinePortaDown = 0x2,
    kGlissando = 0x3,
    kVibratoWaveform = 0x4,
    kSetFinetune = 0x5,
    kPatternLoop = 0x6,
    kTremoloWaveform = 0x7,
    kCoarsePanning = 0x8,
    kRetrigger = 0x9,
    kFineVolumeUp = 0xA,
    kFineVolumeDown = 0xB,
    kNoteCut = 0xC,
    kNoteDelay = 0xD,
    kPatternDelay = 0xE,
};

// FastTracker 2's volume column by its high nibble, x being the low one. Values 0x10..0x50 set
// the volume to 0..64 instead.
enum VolumeCommand : uint8_t {
    kVolSlideDown = 0x6,
    kVolSlideUp = 0x7,
    kVolFineSlideDown = 0x8,
    kVolFineSlideUp = 0x9,
    kVolVibratoSpeed = 0xA,
    kVolVibrato = 0xB,  // sets the depth; vibrato on the ticks after the first
    kVolPanning = 0xC,
    kVolPanSlideLeft = 0xD,
    kVolPanSlideRight = 0xE,
    kVolTonePorta = 0xF,
};

inline bool IsExtended(const Cell& cell, ExtendedEffect command) {
    return cell.effect == kExtended && (cell.param >> 4) == command;
}

// Vibrato's and tremolo's oscillator: a position 0..63 going round one of the waveforms of
// audio/tables.h by `speed` steps a tick, its value scaled by `depth`.
struct Oscillator {
    uint8_t speed = 0, depth = 0;  // 4xy and 7xy: x the speed, y the depth; both remembered
    int position = 0;
    int waveform = 0;  // E4x and E7x: x & 3 the shape; from 4 up new notes keep the position

    // The value at the position (-255..255 times the depth), then one tick on.
    int Step();
    // A new note starts the wave from the beginning unless the waveform is 4 or more (pinned by
    // TickTest/VibratoRestartsWithEachNote, TremoloRestartsWithEachNote and
    // VibratoWaveformE45RampsAndKeepsRunningOverNewNotes).
    void Restart() {
        if (waveform < 4)
            position = 0;
    }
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

    // Effect memories: FastTracker 2 keeps one per command, ProTracker only a few (pinned by
    // TickTest/XmVolumeSlideKeepsItsMemory, ModVolumeSlideHasNoMemory, XmPortaUpKeepsItsMemory,
    // ModPortaDownHasNoMemory, XmFinePortaKeepsItsMemory and ModFinePortaHasNoMemory).
    uint8_t portaUp = 0, portaDown = 0, tonePortaSpeed = 0;
    uint8_t volumeSlide = 0, finePortaUp = 0, finePortaDown = 0, extraFineUp = 0, extraFineDown = 0;
    uint8_t fineVolumeUp = 0, fineVolumeDown = 0, globalSlide = 0, panningSlide = 0;
    uint8_t retrigVolume = 0, retrigTicks = 0, tremorParam = 0, sampleOffset = 0;

    // 4xy, 6xy and the volume column's Ax and Bx share one oscillator (pinned by
    // TickTest/VolumeColumnVibratoSharesTheEffectsOscillator).
    Oscillator vibrato;
    Oscillator tremolo;      // 7xy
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

inline int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Effect memory: a non-zero parameter is stored, zero recalls the last one. Returns the value the
// effect plays with.
inline uint8_t Remember(uint8_t& memory, int param) {
    if (param != 0)
        memory = static_cast<uint8_t>(param);
    return memory;
}
// Two memories in one parameter, one per nibble (speed and depth, say), each kept on its own.
inline void RememberNibbles(uint8_t& high, uint8_t& low, uint8_t param) {
    Remember(high, param >> 4);
    Remember(low, param & 0xF);
}

// All of the player; Player::State (private in the public header) is a thin name for it, so the
// debug view can reach it without a friend declaration in the public API.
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

    PlayerState(const Module& m, const PlayerOptions& o);

    // ---- song flow and the end of the song (audio/player_flow.cpp) ------------------------------
    const Pattern* PatternAt(int orderIndex) const;
    int RowsAt(int orderIndex) const;
    void SongLooped();
    void EnterRow(int newOrder, int newRow);
    int WrapOrder(int o) const;
    void NextRow();
    void AdvanceTick();
    void StartRow();
    void ProcessTick();

    // ---- effects and the volume column (audio/player_effects.cpp) -------------------------------
    void VolumeSlide(Channel& c, uint8_t param);
    void TonePorta(Channel& c);
    void Vibrato(Channel& c);
    void Tremolo(Channel& c);
    void MultiRetrig(int index);
    void Tremor(Channel& c);
    void PatternLoop(Channel& c, int x);
    void SetSpeedTempo(uint8_t param);
    void ExtendedTick0(int index, uint8_t param);
    void EffectTick0(int index);
    // EffectTick0's families; each says whether the effect was one of its own.
    bool RememberParameter(Channel& c, uint8_t p);
    bool SongFlowTick0(uint8_t effect, uint8_t p);
    bool SettingTick0(Channel& c, uint8_t p);
    void ExtraFineTick0(Channel& c, uint8_t p);
    void VolumeColumnTick0(Channel& c);
    void VolumeColumnTick(Channel& c);
    // Effects that act on the ticks after the first (and on every tick of a delayed row).
    void EffectTick(int index);
    bool KeepsVibrato(const Cell& cell) const;

    // ---- envelopes, fadeout and auto-vibrato (audio/player_envelopes.cpp) -----------------------
    void UpdateInstrument(Channel& c);

    // ---- pitch, notes, voices and mixing (audio/player.cpp) -------------------------------------
    bool Linear() const { return xm && module.linearFrequencies; }
    int32_t PeriodOf(int note, int finetune) const;
    // The finetune E5x sets (-128..112): ProTracker reads x as a signed nibble (E50 keeps the
    // tuning, E58 is a semitone down), FastTracker 2 as x * 16 - 128 (E58 is finetune 0; pinned
    // by TickTest/ModSetFinetuneE58IsASemitoneDownAndActsAlone and
    // XmSetFinetuneE50IsASemitoneDown).
    int SetFinetuneValue(int x) const { return xm ? x * 16 - 128 : (x ^ 8) * 16 - 128; }
    // Amiga arpeggio steps along the period table from a note near the current period, so the
    // chord stays in tune even after a slide. ProTracker starts from the first note at or above
    // the pitch (pinned by TickTest/ModArpeggioStepsThePeriodTable and
    // ModArpeggioAfterASlideStepsFromTheNextNoteUp), FastTracker 2 from the nearest note by its
    // own search, which rounds at the half semitone and stops at B-7 (pinned by
    // TickTest/XmAmigaArpeggioStepsTheFinetunedTable and
    // XmAmigaArpeggioStartsFromTheNoteNearestTheSlidPeriod).
    int32_t ArpeggioPeriod(const Channel& c) const;
    // Glissando: the semitone nearest to the sliding period (same finetune; pinned for linear
    // periods by TickTest/GlissandoSoundsInSemitones).
    int32_t NearestNotePeriod(const Channel& c) const;
    // Slides stop where the trackers stop them: ProTracker at its B-3 and C-1, FastTracker 2 at
    // 1 and 31999 in either frequency mode (pinned by TickTest/ModPortaUpStopsAtB3,
    // ModPortaDownStopsAtC1, XmAmigaPortaUpStopsAt1 and XmAmigaPortaDownStopsAt31999).
    int32_t MinPeriod() const { return xm ? 1 : 113 * 4; }
    int32_t MaxPeriod() const { return xm ? 31999 : 856 * 4; }
    void SlidePeriod(Channel& c, int amount);
    // With ramping, the old note fades out on a spare voice while the new one starts.
    void ReleaseToGhost(int index);
    void Trigger(int index, int64_t offset);
    void StopVoice(int index);
    const Sample* SampleFor(const Instrument* ins, int note) const;
    void KeyOff(Channel& c);
    void ResetInstrumentState(Channel& c);
    bool IsTonePorta(const Cell& cell) const;
    void NoteCell(int index);
    void UpdateVoice(int index);
    void MixBlock(int16_t* out, int frames);
    size_t Render(int16_t* out, size_t frames);
};

}  // namespace audio
