// Song flow: which pattern and row play next (position jumps, pattern breaks, pattern loops,
// pattern delays, F00), how a row starts and what each tick does, and when the song has come
// round: a row played a second time marks the loop point (the first loop's frame count), and
// without looping the song ends there.
#include "audio/player_state.h"

#include <algorithm>

namespace audio {

const Pattern* PlayerState::PatternAt(int orderIndex) const {
    if (orderIndex < 0 || orderIndex >= static_cast<int>(module.orders.size()))
        return nullptr;
    const size_t p = module.orders[orderIndex];
    if (p >= module.patterns.size())
        return nullptr;
    const Pattern& pattern = module.patterns[p];
    if (pattern.rows == 0 || pattern.cells.size() < static_cast<size_t>(pattern.rows) * channels)
        return nullptr;
    return &pattern;
}

int PlayerState::RowsAt(int orderIndex) const {
    const Pattern* p = PatternAt(orderIndex);
    return p ? std::min<int>(p->rows, kMaxRows) : 0;
}

void PlayerState::SongLooped() {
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

void PlayerState::EnterRow(int newOrder, int newRow) {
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

int PlayerState::WrapOrder(int o) const {
    const int count = static_cast<int>(module.orders.size());
    if (o >= 0 && o < count && PatternAt(o))
        return o;
    const int restart = module.restartPosition < count ? module.restartPosition : 0;
    return PatternAt(restart) ? restart : 0;
}

void PlayerState::NextRow() {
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

void PlayerState::AdvanceTick() {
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

void PlayerState::StartRow() {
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
        if (IsExtended(c.cell, kNoteDelay) && (c.cell.param & 0xF)) {
            // The note waits, and never comes if the delay is the speed or more (pinned by
            // TickTest/NoteDelayStartsTheNoteLate and NoteDelayPastTheRowNeverPlays).
            c.delayTick = c.cell.param & 0xF;
        } else {
            NoteCell(i);
            if (xm)
                VolumeColumnTick0(c);
        }
        EffectTick0(i);
    }
}

void PlayerState::ProcessTick() {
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
    // corpus oracle) only come out exact this way (pinned by
    // CorpusTest.PlaysToTheFirstLoopInTheReferenceFrameCount).
    tickFramesLeft =
        static_cast<uint32_t>(uint64_t{options.sampleRate} * 5 / (uint32_t(tempo) * 2));
}

}  // namespace audio
