// The player with small modules built in code: effects tick by tick, song flow and its quirks,
// instruments, song-end detection and looping, and the mixer's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "audio/player.h"
#include "audio/player_internal.h"
#include "audio/tables.h"
#include "audio/test_modules.h"

namespace audio {
namespace {

using test::C4;
using test::Fx;
using test::KeyOff;
using test::NoteCell;
using test::TestModule;
using test::Vol;

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kRate = 8000;
constexpr int kTickFrames = 160;  // 8000 * 2.5 / 125

PlayerOptions Options(bool ramping = false) {
    PlayerOptions o;
    o.sampleRate = kRate;
    o.volumeRamping = ramping;
    return o;
}

// Plays tick by tick: after Tick() the debug view shows the values of the tick just rendered.
struct Stepper {
    Player player;
    std::vector<int16_t> out;
    Stepper(const Module& m, const PlayerOptions& o = Options()) : player(m, o), out(2 * 4096) {}
    void Tick() {
        ASSERT_EQ(player.Render(out.data(), 1), 1u);  // starts the tick (and its row)
        const int frames = static_cast<int>(kRate * 5 / (DebugSong(player).tempo * 2));
        ASSERT_EQ(player.Render(out.data(), frames - 1), static_cast<size_t>(frames - 1));
    }
    PlayerDebugChannel Ch(int c = 0) const { return DebugChannel(player, c); }
};

std::vector<int16_t> RenderAll(const Module& m, const PlayerOptions& o, size_t frames) {
    Player p(m, o);
    std::vector<int16_t> pcm(frames * 2);
    pcm.resize(p.Render(pcm.data(), frames) * 2);
    return pcm;
}

// ---- effects, tick by tick --------------------------------------------------------------

enum class Field {
    Volume,
    OutputVolume,
    Period,
    OutputPeriod,
    Panning,
    GlobalVolume,
    Playing,
    Position
};

struct TickCase {
    std::string name;
    ModuleFormat format;
    std::vector<std::pair<int, Cell>> cells;  // (row, cell) on channel 0
    Field field;
    std::vector<int> expected;  // from tick 0 of row 0, speed 6
    bool amiga = false;         // XM with the Amiga frequency table
    int finetune = 0;           // of the sample, -128..127
};

int Read(const Stepper& s, Field f) {
    const PlayerDebugChannel c = s.Ch();
    switch (f) {
        case Field::Volume:
            return c.volume;
        case Field::OutputVolume:
            return c.outputVolume;
        case Field::Period:
            return c.period;
        case Field::OutputPeriod:
            return c.outputPeriod;
        case Field::Panning:
            return c.panning;
        case Field::GlobalVolume:
            return DebugSong(s.player).globalVolume;
        case Field::Playing:
            return c.playing ? 1 : 0;
        case Field::Position:
            return static_cast<int>(c.position);
    }
    return 0;
}

constexpr ModuleFormat kXm = ModuleFormat::Xm;
constexpr ModuleFormat kMod = ModuleFormat::Mod;
constexpr uint8_t kE = 0xE;
const int kXmC4 = 4608;  // linear period of C-4
const int kModC4 = 1712;

const TickCase kTickCases[] = {
    {"XmVolumeSlideKeepsItsMemory",
     kXm,
     {{0, NoteCell(C4, 1, 0xA, 0x02)}, {1, Fx(0xA, 0)}},
     Field::Volume,
     {64, 62, 60, 58, 56, 54, 54, 52, 50, 48, 46, 44}},
    {"ModVolumeSlideHasNoMemory",
     kMod,
     {{0, NoteCell(C4, 1, 0xA, 0x02)}, {1, Fx(0xA, 0)}},
     Field::Volume,
     {64, 62, 60, 58, 56, 54, 54, 54, 54, 54, 54, 54}},
    {"XmPortaUpKeepsItsMemory",
     kXm,
     {{0, NoteCell(C4, 1, 0x1, 0x02)}, {1, Fx(0x1, 0)}},
     Field::Period,
     {4608, 4600, 4592, 4584, 4576, 4568, 4568, 4560, 4552, 4544, 4536, 4528}},
    {"ModPortaDownHasNoMemory",
     kMod,
     {{0, NoteCell(C4, 1, 0x2, 0x02)}, {1, Fx(0x2, 0)}},
     Field::Period,
     {1712, 1720, 1728, 1736, 1744, 1752, 1752, 1752, 1752, 1752, 1752, 1752}},
    {"ModPortaUpStopsAtB3",
     kMod,
     {{0, NoteCell(71, 1, 0x1, 0x08)}},
     Field::Period,
     {480, 452, 452, 452, 452, 452}},
    {"ModPortaDownStopsAtC1",
     kMod,
     {{0, NoteCell(38, 1, 0x2, 0x10)}},
     Field::Period,
     {3232, 3296, 3360, 3424, 3424, 3424}},
    {"TonePortaSlidesToTheNoteAndStops",
     kXm,
     {{0, NoteCell(C4, 1)}, {1, NoteCell(C4 + 2, 0, 0x3, 0x10)}},
     Field::Period,
     {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4544, 4480, 4480, 4480, 4480}},
    {"VolumeColumnTonePorta",
     kXm,
     {{0, NoteCell(C4, 1)}, {1, NoteCell(C4 + 2, 0, 0, 0, 0xF1)}},
     Field::Period,
     {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4544, 4480, 4480, 4480, 4480}},
    {"GlissandoSoundsInSemitones",
     kXm,
     {{0, NoteCell(C4, 1, kE, 0x31)}, {1, NoteCell(C4 + 2, 0, 0x3, 0x05)}},
     Field::OutputPeriod,
     {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4608, 4544, 4544, 4544, 4480}},
    {"ModArpeggioStepsThePeriodTable",
     kMod,
     {{0, NoteCell(C4, 1, 0x0, 0x37)}},
     Field::OutputPeriod,
     {1712, 1440, 1140, 1712, 1440, 1140}},
    // After a slide up to 1612 (C#-4 is 1616) ProTracker takes the chord's upper notes from the
    // first note at or above the pitch, D-4 (1524): F-4 and A-4. The base stays put.
    {"ModArpeggioAfterASlideStepsFromTheNextNoteUp",
     kMod,
     {{0, NoteCell(C4, 1, 0x1, 0x05)}, {1, Fx(0x0, 0x37)}},
     Field::OutputPeriod,
     {1712, 1692, 1672, 1652, 1632, 1612, 1612, 1280, 1016, 1612, 1280, 1016}},
    // FastTracker 2 counts ticks down from the speed, so at speed 6 it plays base, y, x where
    // ProTracker (above) plays base, x, y.
    {"XmArpeggioInSemitonesPlaysYThenX",
     kXm,
     {{0, NoteCell(C4, 1, 0x0, 0x37)}},
     Field::OutputPeriod,
     {4608, 4160, 4416, 4608, 4160, 4416}},
    // After a slide to 4508 (D-4 less 28/64 of a semitone) the chord's upper notes are taken
    // from D-4, the nearest note, as FT2 and the reference player do; the base stays put.
    {"XmArpeggioAfterASlideStartsFromTheNearestNote",
     kXm,
     {{0, NoteCell(C4, 1, 0x1, 0x05)}, {1, Fx(0x0, 0x37)}},
     Field::OutputPeriod,
     {4608, 4588, 4568, 4548, 4528, 4508, 4508, 4032, 4288, 4508, 4032, 4288}},
    // At speed 20 the first ticks lie past FT2's table: y three times, then base twice, then
    // the usual y, x, base (the reference player plays the same).
    {"XmArpeggioAtSpeed20",
     kXm,
     {{0, NoteCell(C4, 1, 0xF, 20)}, {1, Fx(0x0, 0x37)}},
     Field::OutputPeriod,
     {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4608, 4608, 4608, 4608, 4608, 4608, 4608,
      4608, 4608, 4608, 4608, 4608, 4608, 4608, 4160, 4160, 4160, 4608, 4608, 4160, 4416,
      4608, 4160, 4416, 4608, 4160, 4416, 4608, 4160, 4416, 4608, 4160, 4416}},
    {"NoteCutAtTick", kXm, {{0, NoteCell(C4, 1, kE, 0xC2)}}, Field::Volume, {64, 64, 0, 0, 0, 0}},
    {"NoteDelayStartsTheNoteLate",
     kXm,
     {{0, NoteCell(C4, 1, kE, 0xD2)}},
     Field::Playing,
     {0, 0, 1, 1, 1, 1}},
    {"NoteDelayPastTheRowNeverPlays",
     kXm,
     {{0, NoteCell(C4, 1, kE, 0xD7)}},
     Field::Playing,
     {0, 0, 0, 0, 0, 0, 0}},
    {"KeyOffAtTickWithoutEnvelopeSilences",
     kXm,
     {{0, NoteCell(C4, 1, 20, 0x02)}},
     Field::Volume,
     {64, 64, 0, 0, 0, 0}},
    {"KeyOffNoteWithoutEnvelopeSilences",
     kXm,
     {{0, NoteCell(C4, 1)}, {1, NoteCell(KeyOff, 0)}},
     Field::Volume,
     {64, 64, 64, 64, 64, 64, 0, 0}},
    {"TremorTwoOnThreeOff",
     kXm,
     {{0, NoteCell(C4, 1, 29, 0x12)}, {1, Fx(29, 0)}},
     Field::OutputVolume,
     {64, 64, 64, 0, 0, 0, 0, 64, 64, 0, 0, 0}},
    {"ExtraFinePortaOnceARowWithMemory",
     kXm,
     {{0, NoteCell(C4, 1, 33, 0x12)}, {1, Fx(33, 0x10)}},
     Field::Period,
     {4606, 4606, 4606, 4606, 4606, 4606, 4604, 4604, 4604, 4604, 4604, 4604}},
    {"XmFinePortaKeepsItsMemory",
     kXm,
     {{0, NoteCell(C4, 1, kE, 0x12)}, {1, Fx(kE, 0x10)}},
     Field::Period,
     {4600, 4600, 4600, 4600, 4600, 4600, 4592, 4592, 4592, 4592, 4592, 4592}},
    {"ModFinePortaHasNoMemory",
     kMod,
     {{0, NoteCell(C4, 1, kE, 0x22)}, {1, Fx(kE, 0x20)}},
     Field::Period,
     {1720, 1720, 1720, 1720, 1720, 1720, 1720, 1720, 1720, 1720, 1720, 1720}},
    {"FineVolumeSlides",
     kXm,
     {{0, NoteCell(C4, 1, kE, 0xB4)}, {1, Fx(kE, 0xA2)}},
     Field::Volume,
     {60, 60, 60, 60, 60, 60, 62, 62, 62, 62, 62, 62}},
    {"GlobalVolumeSetThenSlid",
     kXm,
     {{0, NoteCell(C4, 1, 16, 0x20)}, {1, Fx(17, 0x02)}},
     Field::GlobalVolume,
     {32, 32, 32, 32, 32, 32, 32, 30, 28, 26, 24, 22}},
    {"PanningSlideRight",
     kXm,
     {{0, NoteCell(C4, 1, 25, 0x20)}},
     Field::Panning,
     {128, 130, 132, 134, 136, 138}},
    {"SetPanning", kXm, {{0, NoteCell(C4, 1, 0x8, 0x40)}}, Field::Panning, {64, 64}},
    {"VolumeColumnSetVolume", kXm, {{0, NoteCell(C4, 1, 0, 0, 0x30)}}, Field::Volume, {32, 32, 32}},
    {"VolumeColumnSlideDown",
     kXm,
     {{0, NoteCell(C4, 1, 0, 0, 0x62)}},
     Field::Volume,
     {64, 62, 60, 58, 56, 54}},
    {"VolumeColumnSlideUp",
     kXm,
     {{0, NoteCell(C4, 1, 0, 0, 0x20)}, {1, Vol(0x73)}},
     Field::Volume,
     {16, 16, 16, 16, 16, 16, 16, 19, 22, 25, 28, 31}},
    {"VolumeColumnFineSlides",
     kXm,
     {{0, NoteCell(C4, 1, 0, 0, 0x30)}, {1, Vol(0x93)}},
     Field::Volume,
     {32, 32, 32, 32, 32, 32, 35, 35, 35, 35, 35, 35}},
    {"VolumeColumnPanning",
     kXm,
     {{0, NoteCell(C4, 1, 0, 0, 0xC4)}, {1, Vol(0xD3)}},
     Field::Panning,
     {68, 68, 68, 68, 68, 68, 68, 65, 62, 59, 56, 53}},
    {"SampleOffset", kXm, {{0, NoteCell(C4, 1, 0x9, 0x02)}}, Field::Position, {679}},
    {"XmSampleOffsetPastTheEndIsSilent",
     kXm,
     {{0, NoteCell(C4, 1, 0x9, 0x10)}},
     Field::Playing,
     {0, 0}},
    {"ModSampleOffsetPastTheEndPlaysTheLoop",
     kMod,
     {{0, NoteCell(C4, 1, 0x9, 0x10)}},
     Field::Playing,
     {1, 1}},
    // XM flagged with the Amiga frequency table: periods from FastTracker 2's table (C-4 1712,
    // finetune 8 a 1/16 semitone higher at 1706, B-3 1814 where ProTracker has 1812), slides
    // in its units, stopped where FT2 stops them.
    {"XmAmigaPortaUpThenDownFromAFinetunedNote",
     kXm,
     {{0, NoteCell(C4, 1, 0x1, 0x02)}, {1, Fx(0x2, 0x03)}},
     Field::Period,
     {1706, 1698, 1690, 1682, 1674, 1666, 1666, 1678, 1690, 1702, 1714, 1726},
     true,
     8},
    {"XmAmigaPortaDownStopsAt31999",
     kXm,
     {{0, NoteCell(1, 1, 0x2, 0xFF)}},
     Field::Period,
     {27392, 28412, 29432, 30452, 31472, 31999},
     true},
    {"XmAmigaPortaUpStopsAt1",
     kXm,
     {{0, NoteCell(96, 1, 0x1, 0x20)}},
     Field::Period,
     {113, 1, 1},
     true},
    {"XmAmigaTonePortaReachesFt2sB3AndStops",
     kXm,
     {{0, NoteCell(C4, 1)}, {1, NoteCell(C4 - 1, 0, 0x3, 0x08)}},
     Field::Period,
     {1712, 1712, 1712, 1712, 1712, 1712, 1712, 1744, 1776, 1808, 1814, 1814},
     true},
    {"XmAmigaArpeggioStepsTheFinetunedTable",
     kXm,
     {{0, NoteCell(C4, 1, 0x0, 0x77)}},
     Field::OutputPeriod,
     {1762, 1176, 1176, 1762, 1176, 1176},
     true,
     -64},
    // After a slide to 1812 the nearest note is B-3 (1814; C-4 owns periods below 1762), so an
    // octave up is FT2's B-4, 907.
    {"XmAmigaArpeggioStartsFromTheNoteNearestTheSlidPeriod",
     kXm,
     {{0, NoteCell(C4, 1, 0x2, 0x05)}, {1, Fx(0x0, 0xCC)}},
     Field::OutputPeriod,
     {1712, 1732, 1752, 1772, 1792, 1812, 1812, 907, 907, 1812, 907, 907},
     true},
    // E5x in an XM: finetune x * 16 - 128 (E58 is the sample's own tuning when that is 0,
    // E50 a semitone down), and only on a row with a note: alone it changes nothing, not even
    // the target of a later tone portamento.
    {"XmSetFinetuneE50IsASemitoneDown",
     kXm,
     {{0, NoteCell(C4, 1, kE, 0x50)}, {1, NoteCell(C4, 1, kE, 0x58)}},
     Field::Period,
     {kXmC4 + 64, kXmC4 + 64, kXmC4 + 64, kXmC4 + 64, kXmC4 + 64, kXmC4 + 64, kXmC4}},
    {"XmSetFinetuneWithoutANoteIsIgnored",
     kXm,
     {{0, NoteCell(C4, 1)}, {1, Fx(kE, 0x5F)}, {2, NoteCell(C4 + 2, 0, 0x3, 0xFF)}},
     Field::Period,
     {kXmC4, kXmC4, kXmC4, kXmC4, kXmC4, kXmC4, kXmC4, kXmC4, kXmC4, kXmC4, kXmC4, kXmC4, kXmC4,
      kXmC4 - 128}},
    // E5x in a MOD: x is a signed nibble (E58 a semitone down, E50 the untuned table), and alone
    // it retunes the channel for what follows, here the target of a tone portamento.
    {"ModSetFinetuneE58IsASemitoneDownAndActsAlone",
     kMod,
     {{0, NoteCell(C4, 1, kE, 0x58)}, {1, Fx(kE, 0x50)}, {2, NoteCell(C4, 0, 0x3, 0xFF)}},
     Field::Period,
     {1814, 1814, 1814, 1814, 1814, 1814, 1814, 1814, 1814, 1814, 1814, 1814, 1814, 1712}},
    // Vibrato (speed 4, depth 8, remembered on the second row) starts its wave again with each
    // note; its last value holds through the first tick of the next row.
    {"VibratoRestartsWithEachNote",
     kXm,
     {{0, NoteCell(C4, 1, 0x4, 0x48)}, {1, NoteCell(C4, 0, 0x4, 0x00)}},
     Field::OutputPeriod,
     {4608, 4608, 4632, 4653, 4666, 4671, 4671, 4608, 4632, 4653, 4666, 4671}},
    // E45: waveform 1 (a ramp down from the top) with bit 2 set, which keeps the wave running
    // over new notes: the third row goes on at position 20.
    {"VibratoWaveformE45RampsAndKeepsRunningOverNewNotes",
     kXm,
     {{0, NoteCell(C4, 1, kE, 0x45)},
      {1, NoteCell(C4, 0, 0x4, 0x48)},
      {2, NoteCell(C4, 0, 0x4, 0x00)}},
     Field::OutputPeriod,
     {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4671, 4663, 4655, 4647, 4639, 4639, 4631, 4623}},
    {"TremoloRestartsWithEachNote",
     kXm,
     {{0, NoteCell(C4, 1, 0x7, 0x48, 0x30)}, {1, NoteCell(C4, 0, 0x7, 0x00)}},
     Field::OutputVolume,
     {32, 32, 44, 54, 61, 63, 63, 32, 44, 54, 61, 63}},
    // The volume column's vibrato shares 4xy's oscillator: A2 sets the speed, B0 plays with the
    // remembered depth from where the wave stopped (position 20), on the ticks after the first.
    {"VolumeColumnVibratoSharesTheEffectsOscillator",
     kXm,
     {{0, NoteCell(C4, 1, 0x4, 0x48)}, {1, Vol(0xA2)}, {2, Vol(0xB0)}},
     Field::OutputPeriod,
     {4608, 4608, 4632, 4653, 4666, 4671, 4608, 4608, 4608, 4608, 4608, 4608, 4608, 4666, 4661,
      4653, 4643, 4632}},
    {"RetriggerEveryThreeTicks",
     kXm,
     {{0, NoteCell(C4, 1, kE, 0x93)}},
     Field::Position,
     {167, 334, 501, 167, 334, 501}},
    {"MultiRetrigRaisesTheVolume",
     kXm,
     {{0, NoteCell(C4, 1, 27, 0xA2, 0x30)}},
     Field::Volume,
     {32, 32, 34, 34, 36, 36}},
};

class TickTest : public ::testing::TestWithParam<TickCase> {};

// A MOD note's period: ProTracker's own hand-rounded period for the sample's finetune in the
// lowest of its octaves (a few steps differ by one from a recomputed curve; finetune -8 is the
// table of finetune 0 a semitone lower, with 907 below it), halved exactly for each octave up
// and doubled for each octave down, as the reference player does. In ProTracker's units; the
// player keeps periods times four, so two octaves up stay exact.
TEST(ProTrackerPeriods, FinetunedNotesComeFromTheTableAndHalvePerOctave) {
    const struct {
        int note, nibble;
        double period;  // ProTracker units
    } cases[] = {
        {37, 0, 856},    {49, 0, 428},    {61, 0, 214},   {72, 0, 113.25}, {25, 0, 1712},
        {37, 1, 850},    {46, 2, 502},    {58, 2, 251},   {37, 7, 814},    {37, -8, 907},
        {40, -8, 762},   {64, -8, 190.5}, {37, -1, 862},  {62, -1, 203.5}, {48, -4, 467},
        {60, -3, 231.5}, {1, 0, 6848},    {97, 0, 26.75},  // the ends of the note range
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProTrackerPeriod(c.note, c.nibble * 16), static_cast<int32_t>(c.period * 4))
            << "note " << c.note << " finetune " << c.nibble;
    }
}

// An XM flagged with the Amiga frequency table plays FastTracker 2's periods: the values below
// are FT2's own table's. The odd 1/16-semitone steps are means of their neighbours, B at
// finetune 0 is half the next octave's C at -8 (1814 where ProTracker has 1812), and from octave
// 6 up the halving rounds to nearest with halves down (443.5 -> 443, 116.75 -> 117).
TEST(AmigaPeriods, FollowFastTracker2sTable) {
    const struct {
        int note, finetune;
        int32_t period;
    } cases[] = {
        {1, -128, 29024},                   // the lowest step: C-0 at -128 is B at -1 octave
        {1, -120, 28912},                   // a 1/16 step between 907 and 900 (x 32)
        {1, 0, 27392},    {12, -8, 14568},  // the octave's last step, halfway to the next C
        {12, 0, 14512},   {48, 0, 1814},   {48, -1, 1821},
        {49, 0, 1712},    {49, 7, 1712},  // only finetune >> 3 counts
        {49, 8, 1706},    {49, -8, 1718},  {49, -128, 1814},
        {49, 127, 1622},  {61, -120, 903},  // 907 and 900 halved five times, mean truncated
        {73, -80, 443},   {73, -72, 441},  {96, -64, 117},
        {96, 0, 113},     {120, -16, 29},  // the top of the range FT2 fills correctly
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmigaPeriod(c.note, c.finetune), c.period)
            << "note " << c.note << " finetune " << c.finetune;
}

// Arpeggio and glissando read an Amiga period as FT2 does: the note whose half-semitone point
// below (for the channel's finetune) the period is still above, searched over C-0..B-7, then the
// semitones added, with FT2's cap past B-7.
TEST(AmigaPeriods, SemitoneStepsFromTheNearestNote) {
    const struct {
        int32_t period;
        int finetune, semitones;
        int32_t expected;
    } cases[] = {
        {1712, 0, 0, 1712},   {1712, 0, 7, 1140},    // on a note
        {1761, 0, 0, 1712},   {1762, 0, 0, 1814},    // either side of C-4's lower half-point
        {1762, -64, 0, 1762}, {1762, -64, 12, 881},  // the table for the finetune
        {40000, 0, 0, 27392},                        // below C-0: C-0
        {1, 0, 0, 113},       {1, 0, 1, 107},        // above B-7: B-7, and FT2's cap
        {1, 0, 5, 107},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmigaSemitonePeriod(c.period, c.finetune, c.semitones), c.expected)
            << "period " << c.period << " finetune " << c.finetune << " +" << c.semitones;
}

TEST_P(TickTest, FollowsTheTrackerTickByTick) {
    const TickCase& tc = GetParam();
    TestModule t(tc.format, 1);
    t.module.linearFrequencies = tc.format == kXm && !tc.amiga;
    Sample sample = test::DcSample(4000, 1000);
    sample.finetune = static_cast<int8_t>(tc.finetune);
    t.AddInstrument(sample);
    for (const auto& rc : tc.cells)
        t.Set(0, rc.first, 0, rc.second);
    Stepper s(t.module);
    std::vector<int> got;
    for (size_t i = 0; i < tc.expected.size(); ++i) {
        s.Tick();
        got.push_back(Read(s, tc.field));
    }
    EXPECT_EQ(got, tc.expected);
}

INSTANTIATE_TEST_SUITE_P(Effects, TickTest, ::testing::ValuesIn(kTickCases),
                         [](const ::testing::TestParamInfo<TickCase>& info) {
                             return info.param.name;
                         });

TEST(PlayerEffects, VibratoSwingsBothWaysByItsDepthAndStopsWithTheRow) {
    for (ModuleFormat format : {kMod, kXm}) {
        TestModule t(format, 1);
        t.module.initialSpeed = 31;
        t.AddInstrument(test::DcSample(4000, 1000));
        t.Set(0, 0, 0, NoteCell(C4, 1, 0x4, 0x48));  // speed 4: one cycle in 16 ticks, depth 8
        Stepper s(t.module);
        int lo = 0, hi = 0;
        for (int i = 0; i < 31; ++i) {
            s.Tick();
            const int d = s.Ch().outputPeriod - s.Ch().period;
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        EXPECT_EQ(hi, 255 * 8 / 32);
        EXPECT_EQ(lo, -255 * 8 / 32);
        s.Tick();  // next row, no vibrato: back on the note
        EXPECT_EQ(s.Ch().outputPeriod, s.Ch().period);
    }
}

TEST(PlayerEffects, TremoloSwingsTheVolume) {
    TestModule t(kXm, 1);
    t.module.initialSpeed = 31;
    t.AddInstrument(test::DcSample(4000, 1000));
    t.Set(0, 0, 0, NoteCell(C4, 1, 0x7, 0x48, 0x30));
    Stepper s(t.module);
    int lo = 64, hi = 0;
    for (int i = 0; i < 31; ++i) {
        s.Tick();
        lo = std::min(lo, s.Ch().outputVolume);
        hi = std::max(hi, s.Ch().outputVolume);
    }
    EXPECT_EQ(hi, 32 + 255 * 8 / 64);
    EXPECT_EQ(lo, 32 - 255 * 8 / 64);
}

TEST(PlayerEffects, SpeedAndTempo) {
    struct Case {
        ModuleFormat format;
        uint8_t param;
        uint64_t frames;  // of a 4-row song
    };
    const Case cases[] = {
        {kXm, 0x03, 4 * 3 * 160},    // speed 3
        {kXm, 0x50, 4 * 6 * 250},    // tempo 80: 8000 * 2.5 / 80 = 250 frames a tick
        {kXm, 0x00, 4 * 6 * 160},    // FastTracker 2 ignores F00
        {kMod, 0x00, 1 * 6 * 160},   // ProTracker stops the song at F00's row
        {kMod, 0x1F, 4 * 31 * 160},  // the largest speed
        {kMod, 0x20, 4 * 6 * 625},   // the smallest tempo
    };
    for (const Case& c : cases) {
        TestModule t(c.format, 1, 4);
        t.Set(0, 0, 0, Fx(0xF, c.param));
        Player p(t.module, Options());
        std::vector<int16_t> out(2 * 1024);
        while (p.Render(out.data(), 1024) > 0) {
        }
        EXPECT_EQ(p.FramesToFirstLoop(), c.frames) << "F" << std::hex << int(c.param);
    }
}

// ---- song flow ---------------------------------------------------------------------------

struct FlowCase {
    std::string name;
    ModuleFormat format;
    std::function<void(TestModule&)> build;  // on a 2-channel module, pattern 0 of 4 rows
    int rows;                                // rows played before the song loops
};

const FlowCase kFlowCases[] = {
    {"PlainOrders", kXm,
     [](TestModule& t) {
         t.AddPattern(4);
         t.Orders({0, 1});
     },
     8},
    {"RestartPositionIsNotTheEndUnlessVisited", kXm,
     [](TestModule& t) {
         t.AddPattern(4);
         t.AddPattern(4);
         t.Orders({0, 1, 2});
         t.module.restartPosition = 1;
     },
     12},
    {"BackwardJump", kXm,
     [](TestModule& t) {
         t.AddPattern(4);
         t.Orders({0, 1});
         t.Set(1, 1, 0, Fx(0xB, 0));
     },
     6},
    {"BreakPastThePatternEndGoesToRowZero", kXm,
     [](TestModule& t) {
         t.AddPattern(4);
         t.Orders({0, 1});
         t.Set(0, 1, 0, Fx(0xD, 0x10));
     },
     6},
    {"BreakRowIsDecimal", kMod,
     [](TestModule& t) {
         t.AddPattern(16);
         t.Orders({0, 1});
         t.Set(0, 0, 0, Fx(0xD, 0x12));
     },
     1 + 4},
    {"FirstBreakOnARowWins", kXm,
     [](TestModule& t) {
         t.AddPattern(4);
         t.Orders({0, 1});
         t.Set(0, 1, 0, Fx(0xD, 0x02)).Set(0, 1, 1, Fx(0xD, 0x03));
     },
     2 + 2},
    {"JumpAndBreakOnOneRow", kXm,
     [](TestModule& t) {
         t.AddPattern(4);
         t.AddPattern(4);
         t.Orders({0, 1, 2});
         t.Set(0, 1, 0, Fx(0xB, 2)).Set(0, 1, 1, Fx(0xD, 0x01));
     },
     2 + 3},
    {"PatternLoop", kMod,
     [](TestModule& t) { t.Set(0, 1, 0, Fx(kE, 0x60)).Set(0, 2, 0, Fx(kE, 0x62)); }, 1 + 2 * 3 + 1},
    {"PatternLoopsArePerChannel", kXm,
     [](TestModule& t) {
         t.Set(0, 0, 0, Fx(kE, 0x60)).Set(0, 1, 0, Fx(kE, 0x61));
         t.Set(0, 2, 1, Fx(kE, 0x60)).Set(0, 3, 1, Fx(kE, 0x61));
     },
     8},
    {"XmLoopStartCarriesIntoTheNextPattern", kXm,
     [](TestModule& t) {
         t.AddPattern(4);
         t.Orders({0, 1});
         t.Set(0, 2, 0, Fx(kE, 0x60)).Set(0, 3, 0, Fx(kE, 0x61));
     },
     6 + 2},
    {"ModLoopStartDoesNotCarry", kMod,
     [](TestModule& t) {
         t.AddPattern(4);
         t.Orders({0, 1});
         t.Set(0, 2, 0, Fx(kE, 0x60)).Set(0, 3, 0, Fx(kE, 0x61));
     },
     6 + 4},
    {"PatternDelay", kXm, [](TestModule& t) { t.Set(0, 0, 0, Fx(kE, 0xE2)); }, 4 + 2},
    {"TheLastPatternDelayOnARowCounts", kMod,
     [](TestModule& t) { t.Set(0, 0, 0, Fx(kE, 0xE2)).Set(0, 0, 1, Fx(kE, 0xE5)); }, 4 + 5},
    {"PatternDelayWithLoopRunsTheLoopOnce", kXm,
     [](TestModule& t) {
         t.Set(0, 1, 0, Fx(kE, 0x60));
         t.Set(0, 2, 0, Fx(kE, 0x61)).Set(0, 2, 1, Fx(kE, 0xE1));
     },
     1 + 2 * (1 + 2) + 1},
};

class FlowTest : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowTest, LoopsAfterTheRowsTheTrackerPlays) {
    const FlowCase& fc = GetParam();
    TestModule t(fc.format, 2, 4);
    t.module.initialSpeed = 1;  // a row is a tick: frames count rows
    fc.build(t);
    Player p(t.module, Options());
    std::vector<int16_t> out(2 * 1000);
    size_t total = 0, n;
    while ((n = p.Render(out.data(), 1000)) > 0)
        total += n;
    EXPECT_TRUE(p.Ended());
    ASSERT_TRUE(p.FirstLoopKnown());
    EXPECT_EQ(total, p.FramesToFirstLoop());
    EXPECT_EQ(p.FramesToFirstLoop(), static_cast<uint64_t>(fc.rows) * kTickFrames);
}

INSTANTIATE_TEST_SUITE_P(Flow, FlowTest, ::testing::ValuesIn(kFlowCases),
                         [](const ::testing::TestParamInfo<FlowCase>& info) {
                             return info.param.name;
                         });

TEST(PlayerFlow, LoopModeGoesOnAtTheRestartPosition) {
    TestModule t(kXm, 1, 4);
    t.module.initialSpeed = 1;
    t.AddPattern(4);
    t.AddPattern(4);
    t.Orders({0, 1, 2});
    t.module.restartPosition = 1;
    PlayerOptions o = Options();
    o.loop = true;
    Player p(t.module, o);
    std::vector<int16_t> out(2 * kTickFrames);
    for (int row = 0; row < 12; ++row)
        ASSERT_EQ(p.Render(out.data(), kTickFrames), size_t(kTickFrames));
    EXPECT_FALSE(p.FirstLoopKnown());
    ASSERT_EQ(p.Render(out.data(), 1), 1u);  // the 13th row: back to order 1
    EXPECT_TRUE(p.FirstLoopKnown());
    EXPECT_EQ(p.FramesToFirstLoop(), 12u * kTickFrames);
    EXPECT_EQ(p.Order(), 1);
    EXPECT_EQ(p.Row(), 0);
    // Round again several times: never ends, never returns short.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(p.Render(out.data(), kTickFrames), size_t(kTickFrames));
    EXPECT_FALSE(p.Ended());
    EXPECT_EQ(p.FramesToFirstLoop(), 12u * kTickFrames);
}

TEST(PlayerFlow, WithoutLoopingRenderStopsAtTheEnd) {
    TestModule t(kXm, 1, 4);
    t.module.initialSpeed = 1;
    Player p(t.module, Options());
    std::vector<int16_t> out(2 * 1000);
    EXPECT_EQ(p.Render(out.data(), 1000), 4u * kTickFrames);
    EXPECT_TRUE(p.Ended());
    EXPECT_EQ(p.Render(out.data(), 1000), 0u);
    EXPECT_EQ(p.FramesRendered(), 4u * kTickFrames);
}

// ---- instruments ----------------------------------------------------------------------------

TEST(PlayerInstruments, EnvelopeHoldsAtSustainThenReleasesAndFadesAfterKeyOff) {
    TestModule t(kXm, 1);
    const int ins = t.AddInstrument(test::DcSample(4000, 1000));
    t.Ins(ins).volumeEnvelope = test::MakeEnvelope({{0, 64}, {4, 32}, {8, 0}});
    t.Ins(ins).volumeEnvelope.sustain = true;
    t.Ins(ins).volumeEnvelope.sustainPoint = 1;
    t.Ins(ins).fadeout = 4096;
    t.Set(0, 0, 0, NoteCell(C4, 1)).Set(0, 1, 0, NoteCell(KeyOff, 0));
    Stepper s(t.module);
    std::vector<int> env, fade;
    for (int i = 0; i < 12; ++i) {
        s.Tick();
        env.push_back(s.Ch().envelopeVolume);
        fade.push_back(s.Ch().fadeout);
    }
    EXPECT_EQ(env, (std::vector<int>{64, 56, 48, 40, 32, 32, 32, 24, 16, 8, 0, 0}));
    EXPECT_EQ(fade, (std::vector<int>{65536, 65536, 65536, 65536, 65536, 65536, 61440, 57344, 53248,
                                      49152, 45056, 40960}));
    EXPECT_EQ(s.Ch().volume, 64);  // with an envelope, key-off leaves the volume alone
}

TEST(PlayerInstruments, EnvelopeLoopRepeats) {
    TestModule t(kXm, 1);
    const int ins = t.AddInstrument(test::DcSample(4000, 1000));
    Envelope& e = t.Ins(ins).volumeEnvelope = test::MakeEnvelope({{0, 0}, {4, 64}, {10, 64}});
    e.loop = true;
    e.loopStart = 0;
    e.loopEnd = 1;
    t.Set(0, 0, 0, NoteCell(C4, 1));
    Stepper s(t.module);
    std::vector<int> env;
    for (int i = 0; i < 10; ++i) {
        s.Tick();
        env.push_back(s.Ch().envelopeVolume);
    }
    EXPECT_EQ(env, (std::vector<int>{0, 16, 32, 48, 0, 16, 32, 48, 0, 16}));
}

TEST(PlayerInstruments, EnvelopePositionEffectJumps) {
    TestModule t(kXm, 1);
    const int ins = t.AddInstrument(test::DcSample(4000, 1000));
    t.Ins(ins).volumeEnvelope = test::MakeEnvelope({{0, 64}, {64, 0}});
    t.Set(0, 0, 0, NoteCell(C4, 1)).Set(0, 1, 0, Fx(21, 32));
    Stepper s(t.module);
    for (int i = 0; i < 7; ++i)
        s.Tick();
    EXPECT_EQ(s.Ch().envelopeVolume, 32);
}

// Lxx moves the panning envelope too, but only when the volume envelope has its sustain flag
// set (the sustain point lies past the jump, so the volume envelope runs on either way).
TEST(PlayerInstruments, EnvelopePositionMovesThePanningEnvelopeOnlyWithVolumeSustain) {
    for (bool sustain : {false, true}) {
        TestModule t(kXm, 1);
        const int ins = t.AddInstrument(test::DcSample(4000, 1000));
        t.Ins(ins).volumeEnvelope = test::MakeEnvelope({{0, 64}, {64, 0}});
        t.Ins(ins).volumeEnvelope.sustain = sustain;
        t.Ins(ins).volumeEnvelope.sustainPoint = 1;
        t.Ins(ins).panningEnvelope = test::MakeEnvelope({{0, 0}, {64, 64}});
        t.Set(0, 0, 0, NoteCell(C4, 1)).Set(0, 1, 0, Fx(21, 32));
        Stepper s(t.module);
        for (int i = 0; i < 7; ++i)
            s.Tick();
        EXPECT_EQ(s.Ch().envelopeVolume, 32) << "sustain " << sustain;
        EXPECT_EQ(s.Ch().envelopePanning, sustain ? 32 : 6) << "sustain " << sustain;
    }
}

TEST(PlayerInstruments, InstrumentWithoutNoteResetsVolumeAndEnvelopeButNotThePosition) {
    TestModule t(kXm, 1);
    const int ins = t.AddInstrument(test::DcSample(4000, 1000));
    t.Ins(ins).volumeEnvelope = test::MakeEnvelope({{0, 64}, {8, 0}});
    t.Ins(ins).volumeEnvelope.sustain = true;
    t.Ins(ins).fadeout = 1024;
    t.Set(0, 0, 0, NoteCell(C4, 1, 0xC, 0x10))
        .Set(0, 1, 0, NoteCell(KeyOff, 0))
        .Set(0, 2, 0, NoteCell(0, 1));
    Stepper s(t.module);
    for (int i = 0; i < 12; ++i)
        s.Tick();
    EXPECT_FALSE(s.Ch().keyOn);
    EXPECT_LT(s.Ch().fadeout, 65536);
    const double before = s.Ch().position;
    s.Tick();
    EXPECT_TRUE(s.Ch().keyOn);
    EXPECT_EQ(s.Ch().fadeout, 65536);
    EXPECT_EQ(s.Ch().envelopeVolume, 64);
    EXPECT_EQ(s.Ch().volume, 64);
    EXPECT_GT(s.Ch().position, before);  // the sample was not restarted
}

TEST(PlayerInstruments, ModInstrumentWithoutNoteSetsTheVolume) {
    TestModule t(kMod, 1);
    t.AddInstrument(test::DcSample(4000, 1000));
    t.Set(0, 0, 0, NoteCell(C4, 1, 0xC, 0x10)).Set(0, 1, 0, NoteCell(0, 1));
    Stepper s(t.module);
    for (int i = 0; i < 7; ++i)
        s.Tick();
    EXPECT_EQ(s.Ch().volume, 64);
}

TEST(PlayerInstruments, KeyMapRelativeNoteAndFinetunePickThePitch) {
    TestModule t(kXm, 1);
    Instrument ins;
    ins.samples.push_back(test::DcSample(100, 1000));
    ins.samples.push_back(test::DcSample(100, 2000));
    ins.samples[1].relativeNote = 12;
    ins.samples[1].finetune = 64;
    for (int n = 60; n < kKeyMapSize; ++n)
        ins.keyMap[n - 1] = 1;
    t.module.instruments.push_back(ins);
    t.Set(0, 0, 0, NoteCell(59, 1)).Set(0, 1, 0, NoteCell(61, 1));
    Stepper s(t.module);
    s.Tick();
    EXPECT_EQ(s.Ch().note, 59);
    EXPECT_EQ(s.Ch().period, kXmC4 - 10 * 64);
    for (int i = 0; i < 6; ++i)
        s.Tick();
    EXPECT_EQ(s.Ch().note, 73);
    EXPECT_EQ(s.Ch().period, kXmC4 - 24 * 64 - 32);  // half a semitone of finetune
}

TEST(PlayerInstruments, AutoVibratoGrowsOverItsSweep) {
    TestModule t(kXm, 1);
    const int ins = t.AddInstrument(test::DcSample(4000, 1000));
    t.Ins(ins).vibratoDepth = 8;
    t.Ins(ins).vibratoRate = 64;  // a quarter turn a tick
    t.Ins(ins).vibratoSweep = 8;
    t.module.initialSpeed = 31;
    t.Set(0, 0, 0, NoteCell(C4, 1));
    Stepper s(t.module);
    int early = 0, late = 0;
    for (int i = 0; i < 24; ++i) {
        s.Tick();
        const int d = std::abs(s.Ch().outputPeriod - s.Ch().period);
        (i < 4 ? early : late) = std::max(i < 4 ? early : late, d);
    }
    EXPECT_LT(early, late);
    EXPECT_EQ(late, 8);
}

TEST(PlayerInstruments, TonePortaWithInstrumentKeepsTheSampleRunningAndResetsVolume) {
    TestModule t(kXm, 1);
    t.AddInstrument(test::DcSample(4000, 1000));
    t.Set(0, 0, 0, NoteCell(C4, 1, 0xC, 0x10)).Set(0, 1, 0, NoteCell(C4 + 12, 1, 0x3, 0x08));
    Stepper s(t.module);
    for (int i = 0; i < 6; ++i)
        s.Tick();
    const double before = s.Ch().position;
    s.Tick();
    EXPECT_GT(s.Ch().position, before);
    EXPECT_EQ(s.Ch().volume, 64);
    EXPECT_EQ(s.Ch().period, kXmC4);
    s.Tick();
    EXPECT_EQ(s.Ch().period, kXmC4 - 32);
}

// ---- mixer -------------------------------------------------------------------------------

struct MixRun {
    std::vector<int16_t> pcm;
    int16_t L(size_t i) const { return pcm[2 * i]; }
    int16_t R(size_t i) const { return pcm[2 * i + 1]; }
    size_t frames() const { return pcm.size() / 2; }
    int MaxStep(size_t from, size_t to) const {
        int m = 0;
        for (size_t i = from + 1; i < to; ++i)
            m = std::max(m, std::abs(L(i) - L(i - 1)));
        return m;
    }
};

MixRun PlaySample(Sample sample, bool ramping, size_t frames, uint8_t note = C4,
                  Cell second = Cell()) {
    TestModule t(kXm, 1);
    t.AddInstrument(std::move(sample));
    t.Set(0, 0, 0, NoteCell(note, 1));
    t.Set(0, 1, 0, second);
    return MixRun{RenderAll(t.module, Options(ramping), frames)};
}

TEST(PlayerMixer, ConstantLoopedSampleGivesASteadyOutput) {
    for (LoopType loop : {LoopType::Forward, LoopType::PingPong}) {
        const MixRun r = PlaySample(test::DcSample(37, 10000, loop), true, 3000);
        ASSERT_EQ(r.frames(), 3000u);
        const int16_t steady = r.L(100);
        EXPECT_NEAR(steady, 10000 * 0.315 / std::sqrt(2.0), 2);
        for (size_t i = 100; i < r.frames(); ++i) {
            ASSERT_EQ(r.L(i), steady) << "frame " << i;
            ASSERT_EQ(r.R(i), steady) << "frame " << i;
        }
    }
}

// A loop holding one period of a cosine joins seamlessly, so the output must stay as smooth as
// the cosine itself; a wrong neighbour at the loop end (silence, or the frame past the loop)
// shows as a jump of the full amplitude, since the loop starts at the wave's peak.
TEST(PlayerMixer, InterpolationStaysSmoothAcrossTheLoopEnd) {
    Sample s;
    const int period = 50;
    for (int i = 0; i < period; ++i)
        s.data.push_back(static_cast<int16_t>(20000 * std::cos(2 * kPi * i / period)));
    s.loop = LoopType::Forward;
    s.loopLength = period;
    const MixRun r = PlaySample(s, false, 4000, C4 + 7);  // a fifth up: a fractional step
    const double gain = 0.315 / std::sqrt(2.0);
    const double step = LinearFrequency(kXmC4 - 7 * 64) / kRate;
    const double bound = 20000 * 2 * kPi / period * step * gain * 1.05 + 2;
    EXPECT_LE(r.MaxStep(0, r.frames()), bound);
    EXPECT_GT(r.MaxStep(0, r.frames()), bound * 0.8);  // the bound is tight, not vacuous
}

// A ramp played ping-pong is a triangle: its steepest output step is the ramp's own slope.
TEST(PlayerMixer, InterpolationStaysSmoothAcrossPingPongTurns) {
    const Sample s = test::RampSample(64, 400, LoopType::PingPong, 8, 56);
    const MixRun r = PlaySample(s, false, 4000, C4 + 7);
    const double gain = 0.315 / std::sqrt(2.0);
    const double step = LinearFrequency(kXmC4 - 7 * 64) / kRate;
    EXPECT_LE(r.MaxStep(10, r.frames()), 400 * step * gain + 2);
}

TEST(PlayerMixer, NeverReadsPastTheLoopEnd) {
    for (LoopType loop : {LoopType::Forward, LoopType::PingPong}) {
        Sample s = test::DcSample(100, 1000, loop);
        s.loopLength = 50;
        std::fill(s.data.begin() + 50, s.data.end(),
                  int16_t{30000});  // after the loop: never heard
        const MixRun r = PlaySample(s, false, 4000, C4 + 5);
        for (size_t i = 0; i < r.frames(); ++i)
            ASSERT_LE(r.L(i), 1000 * 0.315 / std::sqrt(2.0) + 1) << i;
    }
}

TEST(PlayerMixer, RampingSoftensNoteStartAndCut) {
    const Cell cut = Fx(kE, 0xC0);  // the second row cuts the note at its first tick
    const MixRun hard =
        PlaySample(test::DcSample(64, 10000), false, 6 * kTickFrames + 100, C4, cut);
    const MixRun soft = PlaySample(test::DcSample(64, 10000), true, 6 * kTickFrames + 100, C4, cut);
    const int steady = hard.L(50);
    ASSERT_GT(steady, 2000);
    EXPECT_EQ(hard.L(0), steady);
    EXPECT_EQ(hard.MaxStep(0, hard.frames()), steady);  // the cut is a single step
    EXPECT_LT(soft.L(0), steady / 4);
    EXPECT_EQ(soft.L(50), steady);
    EXPECT_LE(soft.MaxStep(0, soft.frames()), steady / 4);
    EXPECT_EQ(soft.L(soft.frames() - 1), 0);
}

TEST(PlayerMixer, ANewNoteFadesTheOldOneInsteadOfCuttingIt) {
    const Cell next = NoteCell(C4, 1, 0x9, 0x01);  // restarts mid-sample on a different value
    Sample s = test::RampSample(4000, 8);
    const MixRun soft = PlaySample(s, true, 6 * kTickFrames + 200, C4, next);
    const size_t at = 6 * kTickFrames;
    EXPECT_LE(soft.MaxStep(at - 5, at + 50), 400);
    const MixRun hard = PlaySample(s, false, 6 * kTickFrames + 200, C4, next);
    EXPECT_GT(hard.MaxStep(at - 5, at + 50), 1000);
}

TEST(PlayerMixer, ClipsInsteadOfWrapping) {
    for (int16_t value : {int16_t{32767}, int16_t{-32768}}) {
        TestModule t(kXm, 8);
        t.AddInstrument(test::DcSample(64, value));
        for (int c = 0; c < 8; ++c)
            t.Set(0, 0, c, NoteCell(C4, 1));
        const MixRun r{RenderAll(t.module, Options(), 2000)};
        for (size_t i = 0; i < r.frames(); ++i)
            ASSERT_EQ(r.L(i), value > 0 ? 32767 : -32768) << i;
    }
}

// The mix level of one full-volume channel panned hard left, by format and channel count, as the
// reference player sets it: MOD channels share four voices' level down to the level of eight,
// XM keeps one level for any number of channels.
TEST(PlayerMixer, LevelByFormatAndChannelCount) {
    const struct {
        ModuleFormat format;
        int channels;
        double gain;
    } cases[] = {
        {kMod, 4, 0.4},  {kMod, 6, 1.6 / 6}, {kMod, 8, 0.2},   {kMod, 12, 0.2},
        {kMod, 32, 0.2}, {kXm, 2, 0.315},    {kXm, 14, 0.315}, {kXm, 32, 0.315},
    };
    for (const auto& c : cases) {
        TestModule t(c.format, c.channels);
        t.AddInstrument(test::DcSample(64, 10000));
        t.Set(0, 0, 0, NoteCell(C4, 1, 0x8, 0x00));
        const MixRun r{RenderAll(t.module, Options(), 500)};
        EXPECT_NEAR(r.L(400), 10000 * c.gain, 1) << c.channels << " channels";
        EXPECT_EQ(r.R(400), 0);
    }
}

TEST(PlayerMixer, PanningAndStereoSeparation) {
    TestModule t(kXm, 1);
    t.AddInstrument(test::DcSample(64, 10000));
    t.Set(0, 0, 0, NoteCell(C4, 1, 0x8, 0x00));  // hard left
    PlayerOptions o = Options();
    const MixRun full{RenderAll(t.module, o, 500)};
    EXPECT_EQ(full.R(400), 0);
    EXPECT_NEAR(full.L(400), 10000 * 0.315, 1);
    o.stereoSeparation = 0;
    const MixRun mono{RenderAll(t.module, o, 500)};
    EXPECT_EQ(mono.L(400), mono.R(400));
}

TEST(PlayerMixer, OutputDoesNotDependOnRenderChunks) {
    TestModule t(kXm, 2);
    t.AddInstrument(test::RampSample(3000, 9, LoopType::PingPong, 100, 2800));
    t.Set(0, 0, 0, NoteCell(C4, 1, 0x4, 0x38)).Set(0, 0, 1, NoteCell(C4 + 3, 1, 0xA, 0x01));
    t.Set(0, 3, 0, NoteCell(C4 + 5, 1, 0xE, 0x93)).Set(0, 5, 1, NoteCell(KeyOff, 0));
    const std::vector<int16_t> whole = RenderAll(t.module, Options(true), 8000);
    for (size_t chunk : {1u, 7u, 333u, 4096u}) {
        Player p(t.module, Options(true));
        std::vector<int16_t> pcm(whole.size());
        size_t done = 0;
        while (done < whole.size() / 2) {
            const size_t n =
                p.Render(pcm.data() + 2 * done, std::min(chunk, whole.size() / 2 - done));
            ASSERT_GT(n, 0u);
            done += n;
        }
        EXPECT_EQ(pcm, whole) << "chunk " << chunk;
    }
}

TEST(PlayerMixer, EmptyAndBrokenInputsRenderSilenceWithoutCrashing) {
    TestModule t(kXm, 1);
    t.AddInstrument(Sample());  // an empty sample
    t.Set(0, 0, 0, NoteCell(C4, 1));
    t.Set(0, 1, 0, NoteCell(C4, 9));            // an instrument that does not exist
    t.Set(0, 2, 0, NoteCell(C4, 1, 0xB, 200));  // a jump past the order list
    const std::vector<int16_t> pcm = RenderAll(t.module, Options(), 20000);
    EXPECT_TRUE(std::all_of(pcm.begin(), pcm.end(), [](int16_t v) { return v == 0; }));
}

}  // namespace
}  // namespace audio
