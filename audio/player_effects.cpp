// The effect column and FastTracker 2's volume column: what each command does on the row's first
// tick and on the ticks after, with the effect memories of both trackers.
#include "audio/player_state.h"

#include <algorithm>

#include "audio/tables.h"

namespace audio {

void PlayerState::VolumeSlide(Channel& c, uint8_t param) {
    if (param >> 4)
        c.volume = std::min(64, c.volume + (param >> 4));
    else
        c.volume = std::max(0, c.volume - (param & 0xF));
}

void PlayerState::TonePorta(Channel& c) {
    if (c.targetPeriod == 0 || c.period == 0)
        return;
    const int speed = c.tonePortaSpeed * 4;
    if (c.period < c.targetPeriod)
        c.period = std::min(c.period + speed, c.targetPeriod);
    else if (c.period > c.targetPeriod)
        c.period = std::max(c.period - speed, c.targetPeriod);
}

int Oscillator::Step() {
    const int value = WaveformValue(waveform, position) * depth;
    position = (position + speed) & 63;
    return value;
}

void PlayerState::Vibrato(Channel& c) {
    c.periodDelta = c.vibrato.Step() / 32;
}

void PlayerState::Tremolo(Channel& c) {
    c.volumeDelta = c.tremolo.Step() / 64;
}

void PlayerState::MultiRetrig(int index) {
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

void PlayerState::Tremor(Channel& c) {
    const int on = (c.tremorParam >> 4) + 1;
    const int off = (c.tremorParam & 0xF) + 1;
    c.tremorMute = c.tremorCounter >= on;
    c.tremorCounter = (c.tremorCounter + 1) % (on + off);
}

void PlayerState::PatternLoop(Channel& c, int x) {
    if (x == 0) {
        c.loopRow = row;
        return;
    }
    if (c.loopCount == 0)
        c.loopCount = x;
    else if (--c.loopCount == 0)
        return;
    loopJumpRow = c.loopRow;
    // FastTracker 2 starts the next pattern on the loop's first row (pinned by
    // FlowTest/XmLoopStartCarriesIntoTheNextPattern and ModLoopStartDoesNotCarry).
    if (xm)
        carryRow = c.loopRow;
    // The rows of the loop are played again on purpose: they must not count as a song loop
    // (pinned by FlowTest/PatternLoop).
    for (int r = c.loopRow; r <= row && r < kMaxRows; ++r)
        visited[static_cast<size_t>(order) * kMaxRows + r] = 0;
}

void PlayerState::SetSpeedTempo(uint8_t param) {
    if (param == 0) {
        // ProTracker stops the song here, FastTracker 2 ignores F00 (pinned by
        // PlayerEffects.SpeedAndTempo).
        if (!xm)
            songStop = true;
    } else if (param < 0x20) {
        speed = param;
    } else {
        tempo = param;
    }
}

void PlayerState::ExtendedTick0(int index, uint8_t param) {
    Channel& c = ch[index];
    const int x = param & 0xF;
    switch (param >> 4) {
        case kFinePortaUp:
            SlidePeriod(c, -4 * (xm ? Remember(c.finePortaUp, x) : x));
            break;
        case kFinePortaDown:
            SlidePeriod(c, 4 * (xm ? Remember(c.finePortaDown, x) : x));
            break;
        case kGlissando:
            c.glissando = x != 0;
            break;
        case kVibratoWaveform:
            c.vibrato.waveform = x;
            break;
        case kSetFinetune:
            // With a note it was applied when the note started; FastTracker 2 ignores it alone
            // (pinned by TickTest/XmSetFinetuneWithoutANoteIsIgnored and
            // ModSetFinetuneE58IsASemitoneDownAndActsAlone).
            if (c.cell.note == 0 && !xm)
                c.finetune = SetFinetuneValue(x);
            break;
        case kPatternLoop:
            PatternLoop(c, x);
            break;
        case kTremoloWaveform:
            c.tremolo.waveform = x;
            break;
        case kCoarsePanning:
            c.panning = x * 17;
            break;
        case kFineVolumeUp:
            c.volume = std::min(64, c.volume + (xm ? Remember(c.fineVolumeUp, x) : x));
            break;
        case kFineVolumeDown:
            c.volume = std::max(0, c.volume - (xm ? Remember(c.fineVolumeDown, x) : x));
            break;
        case kNoteCut:
            if (x == 0)
                c.volume = 0;
            break;
        case kPatternDelay:
            // Both trackers let each EEx on the row overwrite the last: the rightmost wins
            // (pinned by FlowTest/TheLastPatternDelayOnARowCounts).
            patternDelay = x;
            break;
        default:
            break;
    }
}

// The row's first tick. Each effect belongs to one family, and the first that knows it acts.
void PlayerState::EffectTick0(int index) {
    Channel& c = ch[index];
    const uint8_t p = c.cell.param;
    if (RememberParameter(c, p) || SongFlowTick0(c.cell.effect, p) || SettingTick0(c, p))
        return;
    if (c.cell.effect == kExtended)
        ExtendedTick0(index, p);
    else if (c.cell.effect == kExtraFine)
        ExtraFineTick0(c, p);
}

// Effects that act on the ticks after the first: on the first they only store their parameter,
// for EffectTick, which plays from the memory where the tracker has one (see Channel).
bool PlayerState::RememberParameter(Channel& c, uint8_t p) {
    switch (c.cell.effect) {
        case kPortaUp:
            Remember(c.portaUp, p);
            return true;
        case kPortaDown:
            Remember(c.portaDown, p);
            return true;
        case kTonePorta:
            Remember(c.tonePortaSpeed, p);
            return true;
        case kVibrato:
            RememberNibbles(c.vibrato.speed, c.vibrato.depth, p);
            return true;
        case kTremolo:
            RememberNibbles(c.tremolo.speed, c.tremolo.depth, p);
            return true;
        case kTonePortaVolSlide:
        case kVibratoVolSlide:
        case kVolumeSlide:
            Remember(c.volumeSlide, p);
            return true;
        case kGlobalVolumeSlide:
            Remember(c.globalSlide, p);
            return true;
        case kPanningSlide:
            Remember(c.panningSlide, p);
            return true;
        case kMultiRetrig:
            RememberNibbles(c.retrigVolume, c.retrigTicks, p);
            return true;
        case kTremor:
            Remember(c.tremorParam, p);
            return true;
        default:
            return false;
    }
}

// Jumps, breaks, speed and tempo: where and how fast the song goes on after this row.
bool PlayerState::SongFlowTick0(uint8_t effect, uint8_t p) {
    switch (effect) {
        case kPositionJump:
            jumpOrder = p;
            jumpPending = true;
            return true;
        case kPatternBreak:
            // The row is decimal and the first D on the row wins (pinned by
            // FlowTest/BreakRowIsDecimal and FirstBreakOnARowWins).
            if (breakRow < 0)
                breakRow = (p >> 4) * 10 + (p & 0xF);
            jumpPending = true;
            return true;
        case kSpeedTempo:
            SetSpeedTempo(p);
            return true;
        default:
            return false;
    }
}

// Settings made once, on the first tick: volume, panning, global volume, key off and the
// envelopes' position.
bool PlayerState::SettingTick0(Channel& c, uint8_t p) {
    switch (c.cell.effect) {
        case kPanning:
            c.panning = p;
            return true;
        case kSetVolume:
            c.volume = std::min<int>(p, 64);
            return true;
        case kGlobalVolume:
            if (xm)
                globalVolume = std::min<int>(p, 64);
            return true;
        case kKeyOff:
            if (p == 0)
                KeyOff(c);
            return true;
        case kEnvelopePosition:
            // FastTracker 2 moves the panning envelope too, but only when the volume envelope
            // has its sustain flag set (pinned by
            // PlayerInstruments.EnvelopePositionMovesThePanningEnvelopeOnlyWithVolumeSustain).
            c.volumeEnvTick = p;
            if (c.instrument && c.instrument->volumeEnvelope.sustain)
                c.panningEnvTick = p;
            return true;
        default:
            return false;
    }
}

// X1y and X2y: extra fine portamento up and down, by y alone (a quarter of E1y's and E2y's step),
// each with its own memory.
void PlayerState::ExtraFineTick0(Channel& c, uint8_t p) {
    const int x = p & 0xF;
    if ((p >> 4) == 1)
        SlidePeriod(c, -Remember(c.extraFineUp, x));
    else if ((p >> 4) == 2)
        SlidePeriod(c, Remember(c.extraFineDown, x));
}

void PlayerState::VolumeColumnTick0(Channel& c) {
    const int v = c.cell.volume;
    const int x = v & 0xF;
    if (v >= 0x10 && v <= 0x50) {
        c.volume = v - 0x10;
        return;
    }
    switch (v >> 4) {
        case kVolFineSlideDown:
            c.volume = std::max(0, c.volume - x);
            break;
        case kVolFineSlideUp:
            c.volume = std::min(64, c.volume + x);
            break;
        case kVolVibratoSpeed:
            c.vibrato.speed = static_cast<uint8_t>(x);
            break;
        case kVolVibrato:
            Remember(c.vibrato.depth, x);
            break;
        case kVolPanning:
            c.panning = x * 17;
            break;
        case kVolTonePorta:
            Remember(c.tonePortaSpeed, x << 4);
            break;
        default:
            break;
    }
}

void PlayerState::VolumeColumnTick(Channel& c) {
    const int x = c.cell.volume & 0xF;
    switch (c.cell.volume >> 4) {
        case kVolSlideDown:
            c.volume = std::max(0, c.volume - x);
            break;
        case kVolSlideUp:
            c.volume = std::min(64, c.volume + x);
            break;
        case kVolVibrato:
            Vibrato(c);
            break;
        case kVolPanSlideLeft:
            c.panning = std::max(0, c.panning - x);
            break;
        case kVolPanSlideRight:
            c.panning = std::min(255, c.panning + x);
            break;
        case kVolTonePorta:
            TonePorta(c);
            break;
        default:
            break;
    }
}

void PlayerState::EffectTick(int index) {
    Channel& c = ch[index];
    const uint8_t p = c.cell.param;
    if (xm)
        VolumeColumnTick(c);
    switch (c.cell.effect) {
        case kArpeggio:
            if (p) {
                // FastTracker 2 counts its ticks down from the speed and looks the phase up in
                // a 16-entry table, so at speed 6 its chord runs base, y, x where ProTracker's
                // runs base, x, y; with 16 ticks left it reads the byte after the table (base)
                // and further out bytes that all count as y (pinned by
                // TickTest/XmArpeggioInSemitonesPlaysYThenX and XmArpeggioAtSpeed20).
                int phase = tick % 3;
                if (xm) {
                    const int left = speed - tick;
                    phase = left < 16 ? left % 3 : (left == 16 ? 0 : 2);
                }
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
            if ((p >> 4) == kRetrigger && x && tick > 0 && tick % x == 0)
                Trigger(index, 0);
            if ((p >> 4) == kNoteCut && tick == x)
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

bool PlayerState::KeepsVibrato(const Cell& cell) const {
    return cell.effect == kVibrato || cell.effect == kVibratoVolSlide ||
           (xm && (cell.volume >> 4) == kVolVibrato);
}

}  // namespace audio
