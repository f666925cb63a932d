// Small modules built in code for the player's tests: no file format involved, just the
// in-memory Module of module.h filled field by field.
//
// Usage: TestModule t(ModuleFormat::Xm, 2); t.Set(0, 0, {C4, 1, 0, 0xA, 0x0F}); ... then play
// t.module. Patterns are 64 rows unless AddPattern says otherwise; order 0 plays pattern 0.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "audio/module.h"

namespace audio {
namespace test {

constexpr uint8_t C4 = 49;  // note numbers of module.h
constexpr uint8_t KeyOff = kNoteKeyOff;

inline Cell NoteCell(uint8_t note, uint8_t instrument = 0, uint8_t effect = 0, uint8_t param = 0,
                     uint8_t volume = 0) {
    Cell c;
    c.note = note;
    c.instrument = instrument;
    c.effect = effect;
    c.param = param;
    c.volume = volume;
    return c;
}

inline Cell Fx(uint8_t effect, uint8_t param) {
    return NoteCell(0, 0, effect, param);
}
inline Cell Vol(uint8_t volumeColumn) {
    return NoteCell(0, 0, 0, 0, volumeColumn);
}

// A constant sample: every frame holds `value`, which makes volumes easy to read at the output.
inline Sample DcSample(size_t frames, int16_t value, LoopType loop = LoopType::Forward) {
    Sample s;
    s.data.assign(frames, value);
    s.loop = loop;
    if (loop != LoopType::None) {
        s.loopStart = 0;
        s.loopLength = static_cast<uint32_t>(frames);
    }
    return s;
}

// A rising ramp 0, step, 2*step, ...: the playing position can be read off the output.
inline Sample RampSample(size_t frames, int16_t step, LoopType loop = LoopType::None,
                         uint32_t loopStart = 0, uint32_t loopLength = 0) {
    Sample s;
    s.data.resize(frames);
    for (size_t i = 0; i < frames; ++i)
        s.data[i] = static_cast<int16_t>(i * step);
    s.loop = loop;
    s.loopStart = loopStart;
    s.loopLength = loopLength;
    return s;
}

struct TestModule {
    Module module;

    TestModule(ModuleFormat format, int channels, int rows = 64) {
        module.format = format;
        module.channels = static_cast<uint16_t>(channels);
        module.linearFrequencies = format == ModuleFormat::Xm;
        module.channelPanning.assign(channels, 128);
        AddPattern(rows);
        module.orders = {0};
    }

    int AddPattern(int rows) {
        Pattern p;
        p.rows = static_cast<uint16_t>(rows);
        p.cells.resize(static_cast<size_t>(rows) * module.channels);
        module.patterns.push_back(std::move(p));
        return static_cast<int>(module.patterns.size()) - 1;
    }

    TestModule& Orders(std::vector<uint8_t> orders) {
        module.orders = std::move(orders);
        return *this;
    }

    TestModule& Set(int pattern, int row, int channel, const Cell& cell) {
        Pattern& p = module.patterns.at(pattern);
        p.cells.at(static_cast<size_t>(row) * module.channels + channel) = cell;
        return *this;
    }

    // An instrument holding one sample on every key; returns its 1-based number.
    int AddInstrument(Sample sample) {
        Instrument ins;
        ins.samples.push_back(std::move(sample));
        module.instruments.push_back(std::move(ins));
        return static_cast<int>(module.instruments.size());
    }

    Instrument& Ins(int number) { return module.instruments.at(number - 1); }
};

inline Envelope MakeEnvelope(std::vector<std::pair<uint16_t, uint8_t>> points) {
    Envelope e;
    e.enabled = true;
    e.pointCount = static_cast<uint8_t>(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        e.points[i] = {points[i].first, points[i].second};
    return e;
}

}  // namespace test
}  // namespace audio
