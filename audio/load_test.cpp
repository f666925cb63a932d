// Tests of the MOD and XM loaders: small modules written by audio/loader_builder.h, each test
// one behaviour with a table of cases, plus every real module of the corpus folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/load.h"
#include "audio/loader_builder.h"

namespace audio {
namespace {

using namespace builder;

// What every loaded module must satisfy for the player to read it without checks of its own.
void ExpectPlayable(const Module& m) {
    // ASSERT_* returns from this helper alone, so a calling test carries on after a failure here.
    // The three fatal checks come first because the later ones compare against the channel count
    // and the order list.
    ASSERT_GE(m.channels, 1);
    ASSERT_LE(m.channels, kMaxChannels);
    ASSERT_FALSE(m.orders.empty());
    EXPECT_LT(m.restartPosition, m.orders.size());
    EXPECT_EQ(m.channelPanning.size(), m.channels);
    // Order entries index the pattern list directly, so a song may only name patterns that exist.
    // The loaders meet this by refusing short files or by adding empty patterns.
    for (uint8_t order : m.orders)
        EXPECT_LT(order, m.patterns.size());
    for (const Pattern& p : m.patterns) {
        EXPECT_GE(p.rows, 1);
        EXPECT_LE(p.rows, kMaxRows);
        // Cells lie row after row with no gaps: the cell of a row and channel is at row * channels
        // + channel. The tests below index with the same formula.
        EXPECT_EQ(p.cells.size(), static_cast<size_t>(p.rows) * m.channels);
    }
    for (const Instrument& ins : m.instruments) {
        // Even an instrument without stored samples holds one, a silent one, so that the key map
        // has something to point to. An empty list makes the entry check below impossible to
        // satisfy, hence the fatal check.
        ASSERT_FALSE(ins.samples.empty());
        for (uint8_t entry : ins.keyMap)
            EXPECT_LT(entry, ins.samples.size());
        for (const Envelope* e : {&ins.volumeEnvelope, &ins.panningEnvelope}) {
            EXPECT_LE(e->pointCount, kMaxEnvelopePoints);
            if (e->enabled) {
                EXPECT_GE(e->pointCount, 1);
            }
            // Ticks must rise strictly, so the distance between two neighbouring points is never
            // zero. With zero or one point the loop does not run.
            for (int i = 1; i < e->pointCount; ++i)
                EXPECT_GT(e->points[i].tick, e->points[i - 1].tick);
        }
        for (const Sample& s : ins.samples) {
            // The start is widened first because two 32-bit values could wrap: 0xFFFFFFFF + 1
            // would come out as 0 and pass the check.
            EXPECT_LE(uint64_t{s.loopStart} + s.loopLength, s.data.size());
            // Loop type and loop length must agree in both directions: no type without a length
            // and no length without a type. FitLoop keeps this by clearing the type, start and
            // length together.
            EXPECT_EQ(s.loop == LoopType::None, s.loopLength == 0);
        }
    }
}

// Goes through format detection rather than straight to one loader, so a built file must keep its
// signature or tag intact for the test to reach the loader it is about.
LoadResult Load(const Bytes& bytes, Module* m) {
    return LoadModule(bytes.data(), bytes.size(), m);
}

// ---- MOD ------------------------------------------------------------------------------------

ModLayout OnePatternMod(const std::string& tag, int channels) {
    // `channels` is the width of a stored row, not always that of the song. Four channels give 64
    // * 4 * 4 = 1024 bytes of pattern data. The samples keep their default length of 0, so the
    // file ends after the patterns.
    ModLayout layout;
    layout.tag = tag;
    layout.patternData = EmptyModPatterns(1, channels);
    return layout;
}

TEST(ModLoader, TagsGiveChannelCounts) {
    const struct {
        const char* tag;
        int fileChannels;  // channels per stored pattern row (FLT8 stores 4-channel halves)
        int patterns;      // stored patterns
        // An unknown tag is Unsupported, while a recognised tag with too many channels is Invalid:
        // 33CH reads as a channel count, but one above the limit. Refused rows leave the loop
        // early, so their channel count of 0 is never compared.
        LoadResult result;
        int channels;
    } cases[] = {
        {"M.K.", 4, 1, LoadResult::Ok, 4},          {"M!K!", 4, 1, LoadResult::Ok, 4},
        {"FLT4", 4, 1, LoadResult::Ok, 4},          {"FLT8", 4, 2, LoadResult::Ok, 8},
        {"2CHN", 2, 1, LoadResult::Ok, 2},          {"6CHN", 6, 1, LoadResult::Ok, 6},
        {"8CHN", 8, 1, LoadResult::Ok, 8},          {"10CH", 10, 1, LoadResult::Ok, 10},
        {"32CH", 32, 1, LoadResult::Ok, 32},        {"33CH", 33, 1, LoadResult::Invalid, 0},
        {"0CHN", 4, 1, LoadResult::Unsupported, 0}, {"ABCD", 4, 1, LoadResult::Unsupported, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        ModLayout layout = OnePatternMod(c.tag, c.fileChannels);
        // Replaces the single pattern of OnePatternMod because FLT8 needs two stored halves, 2 *
        // 1024 bytes, for one 8-channel pattern. With one half the file would be too short.
        layout.patternData = EmptyModPatterns(c.patterns, c.fileChannels);
        Module m;
        ASSERT_EQ(Load(BuildMod(layout), &m), c.result);
        // A refused load leaves the module unspecified, so none of its fields may be read.
        if (c.result != LoadResult::Ok)
            continue;
        EXPECT_EQ(m.format, ModuleFormat::Mod);
        EXPECT_EQ(m.tracker, c.tag);
        EXPECT_EQ(m.channels, c.channels);
        // One instrument per sample header, used or not, so that instrument numbers in cells keep
        // their meaning.
        EXPECT_EQ(m.instruments.size(), 31u);
        ExpectPlayable(m);
    }
}

TEST(ModLoader, SampleFinetuneVolumeAndLoops) {
    // Finetune is the low nibble as a signed 4-bit number times 16: 7 gives 112, 8 is -8 and gives
    // -128, 0xF is -1 and gives -16. Loop fields double from words to frames. In the fifth row,
    // start 6 and length 8 become 12 and 16, and with 16 frames stored only 4 remain for the loop.
    const struct {
        uint8_t finetuneByte, volume;
        uint16_t lengthWords, loopStartWords, loopLengthWords;
        size_t dataBytes;  // stored bytes (less than the length when the file is cut short)
        int8_t finetune;
        uint8_t expectVolume;
        LoopType loop;
        uint32_t loopStart, loopLength;
    } cases[] = {
        {0x00, 64, 8, 2, 4, 16, 0, 64, LoopType::Forward, 4, 8},
        {0x07, 10, 8, 0, 1, 16, 112, 10, LoopType::None, 0, 0},  // one word: no loop
        {0x08, 65, 8, 0, 8, 16, -128, 64, LoopType::Forward, 0, 16},
        {0xFF, 0, 8, 0, 0, 16, -16, 0, LoopType::None, 0, 0},      // high nibble ignored
        {0x00, 64, 8, 6, 8, 16, 0, 64, LoopType::Forward, 12, 4},  // runs past the end: shortened
        {0x00, 64, 8, 8, 2, 16, 0, 64, LoopType::None, 0, 0},      // starts at the end: dropped
        {0x00, 64, 8, 2, 6, 10, 0, 64, LoopType::Forward, 4, 6},   // data cut short by the file end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "finetune byte " << int(c.finetuneByte) << " loop "
                                        << c.loopStartWords << "+" << c.loopLengthWords);
        ModLayout layout = OnePatternMod("M.K.", 4);
        ModSample& s = layout.samples[30];  // the last sample, so a short file cuts its data
        s.finetuneByte = c.finetuneByte;
        s.volume = c.volume;
        s.lengthWords = c.lengthWords;
        s.loopStartWords = c.loopStartWords;
        s.loopLengthWords = c.loopLengthWords;
        // Alternates the largest and smallest signed bytes, 127 and -128, to show that the data is
        // read as signed and scaled by 256 to 16 bits. The table stores at least 10 bytes per
        // case, so the checks of frames 0 and 1 below have data to read.
        for (size_t i = 0; i < c.dataBytes; ++i)
            s.data.push_back(static_cast<uint8_t>(i % 2 ? 0x80 : 0x7F));
        Module m;
        ASSERT_EQ(Load(BuildMod(layout), &m), LoadResult::Ok);
        ExpectPlayable(m);
        const Sample& out = m.instruments[30].samples[0];
        EXPECT_EQ(out.finetune, c.finetune);
        EXPECT_EQ(out.volume, c.expectVolume);
        EXPECT_EQ(out.relativeNote, 0);
        // The stored bytes decide the size, not the header: the last case announces 8 words, 16
        // bytes, but keeps the 10 that are there. The loop is then fitted to those 10 frames, so 4
        // + 12 shrinks to 4 + 6.
        ASSERT_EQ(out.data.size(), c.dataBytes);
        EXPECT_EQ(out.data[0], 127 * 256);
        EXPECT_EQ(out.data[1], -128 * 256);
        EXPECT_EQ(out.loop, c.loop);
        EXPECT_EQ(out.loopStart, c.loopStart);
        EXPECT_EQ(out.loopLength, c.loopLength);
    }
}

TEST(ModLoader, CellsPeriodsToNotesInstrumentsAndEffects) {
    // The expected note is 49 + 12 * log2(428 / period), rounded: halving the period adds 12, so
    // 856 is 37 and 428 is 49. 424 gives about 49.2 and stays 49, while 404 gives 50. Period 0
    // means no note, and period 1 would give about 154, so it is held at 96.
    const struct {
        uint16_t period;
        uint8_t note;
    } periods[] = {{0, 0},    {428, 49}, {856, 37}, {113, 72},  {1712, 25},
                   {424, 49}, {404, 50}, {57, 84},  {4095, 10}, {1, 96}};
    ModLayout layout = OnePatternMod("M.K.", 4);
    layout.patternData.clear();
    for (size_t row = 0; row < 64; ++row)
        for (int ch = 0; ch < 4; ++ch) {
            const auto& p = periods[row % std::size(periods)];
            // The instrument number is split between the high nibbles of bytes 0 and 2, so values
            // above 15 test that both are joined. Effects 0, 5, 10 and 15 cover the nibble next to
            // it, which must not leak into the number.
            PutModCell(layout.patternData, p.period, static_cast<uint8_t>(row % 33),
                       static_cast<uint8_t>(ch * 5), static_cast<uint8_t>(row));
        }
    Module m;
    ASSERT_EQ(Load(BuildMod(layout), &m), LoadResult::Ok);
    for (int row = 0; row < 64; ++row) {
        SCOPED_TRACE(row);
        for (int ch = 0; ch < 4; ++ch) {
            const Cell& cell = m.patterns[0].cells[static_cast<size_t>(row) * 4 + ch];
            EXPECT_EQ(cell.note, periods[row % std::size(periods)].note);
            EXPECT_EQ(cell.instrument, row % 33 <= 31 ? row % 33 : 0);  // 32 names no sample
            EXPECT_EQ(cell.effect, ch * 5 & 0xF);
            EXPECT_EQ(cell.param, row);
            // A MOD cell has no volume column, so the field stays empty. Volume changes come
            // through effects instead.
            EXPECT_EQ(cell.volume, 0);
        }
    }
}

TEST(ModLoader, PatternCountOrdersAndRestart) {
    ModLayout layout = OnePatternMod("M.K.", 4);
    layout.songLength = 2;
    layout.orders[0] = 1;
    layout.orders[1] = 0;
    // The highest entry of the whole 128-entry table sets the pattern count, here 2 + 1 = 3,
    // although the song plays only the first two entries.
    layout.orders[100] = 2;  // not played, but ProTracker stores patterns up to it
    layout.restart = 1;
    Bytes cell;
    PutModCell(cell, 428, 1, 0xC, 0x20);
    layout.patternData = cell;  // pattern 0 row 0 channel 0, then the rest empty
    layout.patternData.resize(3 * 1024, 0);
    Module m;
    ASSERT_EQ(Load(BuildMod(layout), &m), LoadResult::Ok);
    ExpectPlayable(m);
    EXPECT_EQ(m.patterns.size(), 3u);
    EXPECT_EQ(m.orders, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(m.restartPosition, 1);
    EXPECT_EQ(m.patterns[0].cells[0].param, 0x20);
    // The outer two channels are panned to one side and the inner two to the other, at 0x40 and
    // 0xC0 rather than at the extremes.
    EXPECT_EQ(m.channelPanning, (std::vector<uint8_t>{0x40, 0xC0, 0xC0, 0x40}));
    EXPECT_FALSE(m.linearFrequencies);

    layout.restart = 2;  // not below the song length: the song restarts at 0
    ASSERT_EQ(Load(BuildMod(layout), &m), LoadResult::Ok);
    EXPECT_EQ(m.restartPosition, 0);

    // Slot 100 still names pattern 2, so three patterns are expected. Unlike sample data, missing
    // pattern data is not tolerated.
    layout.patternData = EmptyModPatterns(2, 4);  // one pattern short of the order table
    EXPECT_EQ(Load(BuildMod(layout), &m), LoadResult::Truncated);

    // The limits are just outside 1 to 128, the size of the order table. The pattern data is still
    // one pattern short here, so Invalid also shows that the song length is checked before the
    // pattern data.
    for (int length : {0, 129}) {
        layout.songLength = length;
        EXPECT_EQ(Load(BuildMod(layout), &m), LoadResult::Invalid) << length;
    }
}

TEST(ModLoader, Flt8JoinsTwoFourChannelHalves) {
    ModLayout layout = OnePatternMod("FLT8", 4);
    layout.songLength = 2;
    // The loader must halve the entry, 2 / 2 = 1, and must also load the pair it starts: stored
    // patterns 2 and 3 are both needed, which makes four in the file.
    layout.orders[0] = 2;  // FLT8 order entries count 4-channel patterns: 2 is the second 8-ch one
    layout.orders[1] = 0;
    layout.patternData.clear();
    // The parameter records where a cell was stored: the half in the high nibble, the channel in
    // the low one. Its largest value is 3 * 16 + 3 = 51, so it fits the byte.
    for (int half = 0; half < 4; ++half)  // stored 4-channel patterns 0..3
        for (int row = 0; row < 64; ++row)
            for (int ch = 0; ch < 4; ++ch)
                PutModCell(layout.patternData, 0, 0, 0, static_cast<uint8_t>(half * 16 + ch));
    Module m;
    ASSERT_EQ(Load(BuildMod(layout), &m), LoadResult::Ok);
    ExpectPlayable(m);
    EXPECT_EQ(m.orders, (std::vector<uint8_t>{1, 0}));
    ASSERT_EQ(m.patterns.size(), 2u);
    // Pattern 1, channel 5 must come from stored pattern 1 * 2 + 5 / 4 = 3, channel 1, so its
    // parameter is 3 * 16 + 1 = 49. Looking at the last row shows that the halves stay aligned
    // down the whole pattern.
    for (int pattern = 0; pattern < 2; ++pattern)
        for (int ch = 0; ch < 8; ++ch)
            EXPECT_EQ(m.patterns[pattern].cells[63 * 8 + ch].param,
                      (pattern * 2 + ch / 4) * 16 + ch % 4)
                << "pattern " << pattern << " channel " << ch;
}

TEST(ModLoader, EveryPrefixIsRefusedOrKeepsWhatIsThere) {
    ModLayout layout = OnePatternMod("M.K.", 4);
    layout.samples[0].lengthWords = 4;
    layout.samples[0].data = {1, 2, 3, 4, 5, 6, 7, 8};
    layout.samples[1].lengthWords = 2;
    layout.samples[1].loopLengthWords = 2;
    layout.samples[1].data = {9, 10, 11, 12};
    const Bytes file = BuildMod(layout);
    // 1084 is the title (20), 31 sample headers of 30 bytes (930), song length and restart (2),
    // the order table (128) and the tag (4). 1024 is one pattern of 64 rows by 4 channels by 4
    // bytes.
    const size_t sampleDataStart = 1084 + 1024;
    for (size_t size = 0; size < file.size(); ++size) {
        Module m;
        const LoadResult r = LoadModule(file.data(), size, &m);
        if (size < 1084) {
            EXPECT_EQ(r, LoadResult::Unsupported) << size;  // the tag is not there to find
        } else if (size < sampleDataStart) {
            EXPECT_EQ(r, LoadResult::Truncated) << size;
        } else {
            ASSERT_EQ(r, LoadResult::Ok) << size;
            ExpectPlayable(m);
            // Samples follow one another without padding, so a cut empties the later ones first.
            // With 10 bytes kept, the first sample has its 8 and the second has 2. The second has
            // a loop over its 4 frames, so ExpectPlayable also checks that the loop was fitted to
            // the cut data.
            const size_t kept = size - sampleDataStart;
            EXPECT_EQ(m.instruments[0].samples[0].data.size(), std::min<size_t>(kept, 8));
            EXPECT_EQ(m.instruments[1].samples[0].data.size(), kept > 8 ? kept - 8 : 0);
        }
    }
}

// ---- XM -------------------------------------------------------------------------------------

XmLayout SmallXm() {
    XmLayout layout;
    layout.channels = 2;
    // Packed data carries no channel count, so the 2 here must match layout.channels. A test that
    // changes the channel count has to build the pattern again, or the cells no longer add up to
    // rows * channels.
    layout.patterns.push_back(XmPatternOf(4, 2, {{0, 0, {49, 1, 0x40, 0xF, 3}}}));
    XmInstrument ins;
    ins.name = "lead";
    XmSample s;
    // Frames 2 to 4 form the loop, well inside the 6 frames. The encoded data is the last thing in
    // the file, which the prefix test below relies on.
    s.data = DeltaEncode8({0, 10, 20, 10, 0, -10});
    s.type = 1;
    s.loopStartBytes = 2;
    s.loopLengthBytes = 3;
    ins.samples.push_back(s);
    layout.instruments.push_back(ins);
    return layout;
}

TEST(XmLoader, SongHeader) {
    XmLayout layout = SmallXm();
    layout.title = "song";
    layout.tracker = "builder";
    layout.channels = 3;
    layout.patterns = {XmPatternOf(4, 3, {})};
    layout.orders = {0, 0, 0};
    layout.restart = 2;
    layout.speed = 3;
    layout.bpm = 140;
    layout.flags = 1;
    Module m;
    ASSERT_EQ(Load(BuildXm(layout), &m), LoadResult::Ok);
    ExpectPlayable(m);
    EXPECT_EQ(m.format, ModuleFormat::Xm);
    EXPECT_EQ(m.title, "song");
    EXPECT_EQ(m.tracker, "builder");
    EXPECT_EQ(m.channels, 3);
    EXPECT_EQ(m.orders.size(), 3u);
    EXPECT_EQ(m.restartPosition, 2);
    EXPECT_EQ(m.initialSpeed, 3);
    EXPECT_EQ(m.initialTempo, 140);
    EXPECT_TRUE(m.linearFrequencies);
    EXPECT_EQ(m.channelPanning, (std::vector<uint8_t>{128, 128, 128}));

    // The same module is loaded a second time, so the checks below also show that values of the
    // first load, such as restart 2 and linear frequencies, do not survive.
    layout.restart = 3;  // past the song: restarts at 0
    layout.flags = 0;
    layout.speed = 0;  // clamped into the playable range
    layout.bpm = 1000;
    ASSERT_EQ(Load(BuildXm(layout), &m), LoadResult::Ok);
    EXPECT_EQ(m.restartPosition, 0);
    EXPECT_FALSE(m.linearFrequencies);
    EXPECT_EQ(m.initialSpeed, 1);
    EXPECT_EQ(m.initialTempo, 255);
}

TEST(XmLoader, PackedAndPlainCells) {
    XmLayout layout = SmallXm();
    XmPattern p;
    // A first byte with bit 7 clear is itself the note. With bit 7 set it is a mask: 1 note, 2
    // instrument, 4 volume, 8 effect, 16 parameter. So 0x80 | 2 | 16 is followed by two bytes, 5
    // and 0x77, and a bare 0x80 is an empty cell.
    p.rows = 2;
    // Row 0: a plain cell (note byte first, then all four fields) and a packed cell with
    // instrument and parameter only. Row 1: an empty packed cell and a key-off with effect 0x21.
    p.packed = {49, 2,    0x30, 0x0C, 0x20, 0x80 | 2 | 16, 5, 0x77, 0x80, 0x80 | 1 | 8 | 16,
                97, 0x21, 0x12};
    layout.patterns = {p, XmPattern{}};
    layout.patterns[1].rows = 32;  // stored with no data at all: 64 empty rows
    layout.orders = {0, 1};
    Module m;
    ASSERT_EQ(Load(BuildXm(layout), &m), LoadResult::Ok);
    ExpectPlayable(m);
    const std::vector<Cell>& c = m.patterns[0].cells;
    const Cell expected[4] = {
        {49, 2, 0x30, 0x0C, 0x20}, {0, 5, 0, 0, 0x77}, {}, {97, 0, 0, 0x21, 0x12}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c[i].note, expected[i].note);
        EXPECT_EQ(c[i].instrument, expected[i].instrument);
        EXPECT_EQ(c[i].volume, expected[i].volume);
        EXPECT_EQ(c[i].effect, expected[i].effect);
        EXPECT_EQ(c[i].param, expected[i].param);
    }
    // The row count in the header, 32, gives way to 64 when the pattern has no packed data.
    EXPECT_EQ(m.patterns[1].rows, 64);

    // Notes past key-off and effects past Z mean nothing and are cleared.
    layout.patterns[0].packed = {0x80 | 1, 120, 0x80 | 8 | 16, 40, 1, 0x80, 0x80};
    // Both bad values still take up their bytes, so reading stays in step and the four cells are
    // found. The parameter 1 is cleared together with effect 40, since it belongs to that effect.
    ASSERT_EQ(Load(BuildXm(layout), &m), LoadResult::Ok);
    EXPECT_EQ(m.patterns[0].cells[0].note, 0);
    EXPECT_EQ(m.patterns[0].cells[1].effect, 0);
    EXPECT_EQ(m.patterns[0].cells[1].param, 0);
}

TEST(XmLoader, DeltaCodedSamplesAndLoops) {
    // The steps between extremes overflow the sample width on purpose: 127 to -128 is stored as 1,
    // as is 32767 to -32768 in 16 bits. Decoding must therefore add modulo the width and not
    // clamp.
    const std::vector<int8_t> eight = {0, 127, -128, -1, 64, 3};
    const std::vector<int16_t> sixteen = {0, 32767, -32768, -1, 1000, -1000};
    XmLayout layout = SmallXm();
    layout.instruments[0].samples.clear();
    XmSample s8;
    s8.data = DeltaEncode8(eight);
    s8.type = 2;  // ping-pong
    s8.loopStartBytes = 1;
    s8.loopLengthBytes = 4;
    s8.finetune = -70;
    s8.relativeNote = -12;
    s8.panning = 200;
    s8.volume = 80;  // above 64: clamped
    XmSample s16;
    s16.data = DeltaEncode16(sixteen);
    s16.type = 0x10 | 1;
    // XM loop fields count bytes whatever the sample width, so a 16-bit sample halves them: 4 and
    // 6 become frame 2 and 3 frames.
    s16.loopStartBytes = 4;   // bytes: frame 2
    s16.loopLengthBytes = 6;  // 3 frames
    layout.instruments[0].samples = {s8, s16};
    Module m;
    ASSERT_EQ(Load(BuildXm(layout), &m), LoadResult::Ok);
    ExpectPlayable(m);
    const Sample& a = m.instruments[0].samples[0];
    const Sample& b = m.instruments[0].samples[1];
    ASSERT_EQ(a.data.size(), eight.size());
    for (size_t i = 0; i < eight.size(); ++i)
        EXPECT_EQ(a.data[i], eight[i] * 256) << i;
    EXPECT_EQ(a.loop, LoopType::PingPong);
    EXPECT_EQ(a.loopStart, 1u);
    EXPECT_EQ(a.loopLength, 4u);
    EXPECT_EQ(a.finetune, -70);
    EXPECT_EQ(a.relativeNote, -12);
    EXPECT_EQ(a.panning, 200);
    EXPECT_TRUE(a.hasPanning);
    EXPECT_EQ(a.volume, 64);
    EXPECT_FALSE(a.sixteenBit);
    ASSERT_EQ(b.data, sixteen);
    EXPECT_TRUE(b.sixteenBit);
    EXPECT_EQ(b.loop, LoopType::Forward);
    EXPECT_EQ(b.loopStart, 2u);
    EXPECT_EQ(b.loopLength, 3u);

    // A loop of length 0 is no loop, whatever the type says; one past the end is shortened.
    layout.instruments[0].samples[0].loopLengthBytes = 0;
    // 100 bytes are 50 frames, but from frame 2 only 4 of the 6 remain.
    layout.instruments[0].samples[1].loopLengthBytes = 100;
    ASSERT_EQ(Load(BuildXm(layout), &m), LoadResult::Ok);
    EXPECT_EQ(m.instruments[0].samples[0].loop, LoopType::None);
    EXPECT_EQ(m.instruments[0].samples[1].loopLength, 4u);
}

TEST(XmLoader, EnvelopesVibratoAndFadeout) {
    XmLayout layout = SmallXm();
    XmInstrument& ins = layout.instruments[0];
    ins.volume.points = {{0, 64}, {10, 32}, {20, 80}, {30, 0}};
    ins.volume.sustain = 1;
    ins.volume.loopStart = 1;
    ins.volume.loopEnd = 3;
    // Bit 1 enables the envelope, 2 its sustain point and 4 its loop.
    ins.volume.flags = 1 | 2 | 4;
    ins.panning.points = {{0, 0}, {5, 64}, {5, 32}};  // the third point steps back in time
    ins.panning.flags = 1 | 4;
    ins.panning.loopStart = 0;
    ins.panning.loopEnd = 2;  // lost with the third point
    ins.vibratoType = 2;
    ins.vibratoSweep = 3;
    ins.vibratoDepth = 4;
    ins.vibratoRate = 5;
    ins.fadeout = 0x800;
    Module m;
    ASSERT_EQ(Load(BuildXm(layout), &m), LoadResult::Ok);
    ExpectPlayable(m);
    const Instrument& out = m.instruments[0];
    const Envelope& v = out.volumeEnvelope;
    EXPECT_TRUE(v.enabled);
    EXPECT_TRUE(v.sustain);
    EXPECT_TRUE(v.loop);
    EXPECT_EQ(v.pointCount, 4);
    EXPECT_EQ(v.sustainPoint, 1);
    EXPECT_EQ(v.loopStart, 1);
    EXPECT_EQ(v.loopEnd, 3);
    EXPECT_EQ(v.points[2].tick, 20);
    EXPECT_EQ(v.points[2].value, 64);  // values above 64 clamped
    const Envelope& p = out.panningEnvelope;
    EXPECT_TRUE(p.enabled);
    // The list ends before the first tick that does not rise, so ticks 0, 5, 5 keep two points.
    // Loop end 2 then names a point that is gone, and the loop is switched off while the envelope
    // itself stays enabled.
    EXPECT_EQ(p.pointCount, 2);
    EXPECT_FALSE(p.loop);
    EXPECT_FALSE(p.sustain);
    EXPECT_EQ(out.vibratoType, 2);
    EXPECT_EQ(out.vibratoSweep, 3);
    EXPECT_EQ(out.vibratoDepth, 4);
    EXPECT_EQ(out.vibratoRate, 5);
    EXPECT_EQ(out.fadeout, 0x800);

    ins.volume.flags = 0;  // points without the enable flag: present but off
    ASSERT_EQ(Load(BuildXm(layout), &m), LoadResult::Ok);
    EXPECT_FALSE(m.instruments[0].volumeEnvelope.enabled);
    // The format has 12 slots per envelope, so 13 would read past them. The count is refused even
    // though the enable flag was cleared just above.
    ins.volume.count = 13;
    EXPECT_EQ(Load(BuildXm(layout), &m), LoadResult::Invalid);
}

TEST(XmLoader, KeyMapAndSampleless) {
    XmLayout layout = SmallXm();
    XmInstrument& ins = layout.instruments[0];
    ins.samples.push_back(ins.samples[0]);
    for (int k = 0; k < 96; ++k)
        ins.keyMap[k] = k < 48 ? 0 : k < 90 ? 1 : 9;  // 9: a sample the instrument lacks
    // Adding to layout.instruments may move its elements and leave `ins` dangling, so changes
    // through `ins` must come before this line.
    layout.instruments.push_back(XmInstrument{});     // no samples at all
    layout.instruments.back().name = "empty";
    Module m;
    ASSERT_EQ(Load(BuildXm(layout), &m), LoadResult::Ok);
    ExpectPlayable(m);
    const Instrument& a = m.instruments[0];
    // The keys that name sample 9 are redirected to index 2, one silent sample appended behind the
    // real ones. They thus play nothing instead of borrowing another sample.
    ASSERT_EQ(a.samples.size(), 3u);  // the two samples and a silent one for key 90 up
    EXPECT_EQ(a.keyMap[47], 0);
    EXPECT_EQ(a.keyMap[48], 1);
    EXPECT_EQ(a.keyMap[95], 2);
    EXPECT_TRUE(a.samples[2].data.empty());
    EXPECT_EQ(m.instruments[1].name, "empty");
    ASSERT_EQ(m.instruments[1].samples.size(), 1u);
    EXPECT_TRUE(m.instruments[1].samples[0].data.empty());
}

TEST(XmLoader, OrdersNamingMissingPatternsGetEmptyOnes) {
    XmLayout layout = SmallXm();
    // The highest entry, 3, brings the list to four patterns. Pattern 2 is named by no order but
    // is filled too, since the list cannot have holes.
    layout.orders = {0, 3, 1};
    Module m;
    ASSERT_EQ(Load(BuildXm(layout), &m), LoadResult::Ok);
    ExpectPlayable(m);
    ASSERT_EQ(m.patterns.size(), 4u);
    EXPECT_EQ(m.patterns[0].rows, 4);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(m.patterns[i].rows, 64);
        for (const Cell& c : m.patterns[i].cells)
            EXPECT_EQ(c.note | c.instrument | c.volume | c.effect | c.param, 0);
    }
}

TEST(XmLoader, CorruptFieldsAreRefused) {
    const struct {
        const char* what;
        // Corruptions are applied to the description before it is built. PadTo leaves a gap above
        // 64 KiB unfilled, so huge header sizes really point past the end and give Truncated.
        // Packed data is measured when written, so dropping a byte leaves too few cells in a
        // complete block, which is Invalid. The huge sample length avoids 0xFFFFFFFF, which the
        // builder takes as "use the real size".
        void (*corrupt)(XmLayout&);
        LoadResult result;
    } cases[] = {
        {"header size below its fields", [](XmLayout& s) { s.headerSize = 19; },
         LoadResult::Invalid},
        {"header too small for the orders", [](XmLayout& s) { s.headerSize = 20; },
         LoadResult::Invalid},
        {"header size past the end", [](XmLayout& s) { s.headerSize = 1u << 30; },
         LoadResult::Truncated},
        {"old version", [](XmLayout& s) { s.version = 0x0103; }, LoadResult::Unsupported},
        {"song length 0", [](XmLayout& s) { s.songLength = 0; }, LoadResult::Invalid},
        {"song length 257", [](XmLayout& s) { s.songLength = 257; }, LoadResult::Invalid},
        {"no channels", [](XmLayout& s) { s.channels = 0; }, LoadResult::Invalid},
        {"33 channels", [](XmLayout& s) { s.channels = 33; }, LoadResult::Invalid},
        {"257 patterns", [](XmLayout& s) { s.patternCount = 257; }, LoadResult::Invalid},
        {"129 instruments", [](XmLayout& s) { s.instrumentCount = 129; }, LoadResult::Invalid},
        {"more patterns than stored",
         [](XmLayout& s) {
             // Without this, the bytes of the instrument would follow the only pattern and be read
             // as the header of the second one, and the file would not simply end there.
             s.instruments.clear();
             s.patternCount = 2;
         },
         LoadResult::Truncated},
        {"more instruments than stored", [](XmLayout& s) { s.instrumentCount = 2; },
         LoadResult::Truncated},
        {"pattern header length 8", [](XmLayout& s) { s.patterns[0].headerLength = 8; },
         LoadResult::Invalid},
        {"pattern header past the end", [](XmLayout& s) { s.patterns[0].headerLength = 1u << 31; },
         LoadResult::Truncated},
        {"pattern packing 1", [](XmLayout& s) { s.patterns[0].packing = 1; },
         LoadResult::Unsupported},
        {"pattern of 0 rows", [](XmLayout& s) { s.patterns[0].rows = 0; }, LoadResult::Invalid},
        {"pattern of 257 rows", [](XmLayout& s) { s.patterns[0].rows = 257; }, LoadResult::Invalid},
        {"packed data one cell short", [](XmLayout& s) { s.patterns[0].packed.pop_back(); },
         LoadResult::Invalid},
        {"packed cell past its data", [](XmLayout& s) { s.patterns[0].packed.back() = 0x9F; },
         LoadResult::Invalid},
        {"instrument header size 28", [](XmLayout& s) { s.instruments[0].headerSize = 28; },
         LoadResult::Invalid},
        {"instrument header past the end",
         [](XmLayout& s) { s.instruments[0].headerSize = 1u << 20; }, LoadResult::Truncated},
        {"17 samples", [](XmLayout& s) { s.instruments[0].sampleCount = 17; }, LoadResult::Invalid},
        {"sample header size 39", [](XmLayout& s) { s.instruments[0].sampleHeaderSize = 39; },
         LoadResult::Invalid},
        {"sample of 4 GiB",
         [](XmLayout& s) { s.instruments[0].samples[0].lengthBytes = 0xFFFFFFF0; },
         LoadResult::Invalid},
        {"ADPCM sample", [](XmLayout& s) { s.instruments[0].samples[0].packing = 0xAD; },
         LoadResult::Unsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new layout for each case keeps the corruptions from adding up.
        XmLayout layout = SmallXm();
        c.corrupt(layout);
        Module m;
        EXPECT_EQ(Load(BuildXm(layout), &m), c.result);
    }
}

TEST(XmLoader, ShortHeadersAreReadWithTheirSizes) {
    // A longer song header, pattern header and sample header are skipped by their size fields;
    // an instrument header cut after the sample header size keeps empty envelopes.
    XmLayout layout = SmallXm();
    layout.headerSize = 300;
    layout.patterns[0].headerLength = 12;
    layout.instruments[0].sampleHeaderSize = 48;
    // 33 bytes cover the size (4), name (22), type (1), sample count (2) and sample header size
    // (4). The builder writes the key map and the enabled envelope set below, then cuts them off
    // again, so the loader must not read them from the sample header that follows.
    layout.instruments[0].headerSize = 33;
    layout.instruments[0].volume.points = {{0, 64}};
    layout.instruments[0].volume.flags = 1;
    Module m;
    ASSERT_EQ(Load(BuildXm(layout), &m), LoadResult::Ok);
    ExpectPlayable(m);
    EXPECT_EQ(m.patterns[0].cells[0].note, 49);
    EXPECT_FALSE(m.instruments[0].volumeEnvelope.enabled);
    EXPECT_EQ(m.instruments[0].samples[0].data.size(), 6u);
    // Frame 2 is the sum of the first three deltas, 0 + 10 + 10. It comes out right only if the 8
    // extra bytes of the sample header were skipped and decoding began at the true start of the
    // data.
    EXPECT_EQ(m.instruments[0].samples[0].data[2], 20 * 256);
}

TEST(XmLoader, EveryPrefixIsRefusedOrKeepsWhatIsThere) {
    const Bytes file = BuildXm(SmallXm());
    // The one sample has 6 bytes and nothing follows it.
    const size_t sampleDataStart = file.size() - 6;
    for (size_t size = 0; size < file.size(); ++size) {
        Module m;
        const LoadResult r = LoadModule(file.data(), size, &m);
        // Zero bytes match no format. From 1 to 16 bytes the data is a partial signature, which
        // LoadModule itself reports as Truncated; from 17 on, LoadXm decides.
        if (size == 0) {
            EXPECT_EQ(r, LoadResult::Unsupported);
        } else if (size < sampleDataStart) {
            EXPECT_EQ(r, LoadResult::Truncated) << size;
        } else {
            ASSERT_EQ(r, LoadResult::Ok) << size;
            ExpectPlayable(m);
            EXPECT_EQ(m.instruments[0].samples[0].data.size(), size - sampleDataStart);
        }
    }
}

TEST(LoadModule, DetectsTheFormatFromTheContent) {
    Module m;
    const Bytes xm = BuildXm(SmallXm());
    ASSERT_EQ(LoadModule(xm.data(), xm.size(), &m), LoadResult::Ok);
    EXPECT_EQ(m.format, ModuleFormat::Xm);
    const Bytes mod = BuildMod(OnePatternMod("M.K.", 4));
    ASSERT_EQ(LoadModule(mod.data(), mod.size(), &m), LoadResult::Ok);
    EXPECT_EQ(m.format, ModuleFormat::Mod);
    // Each loader refuses the other's files rather than misreading them.
    EXPECT_EQ(LoadMod(xm.data(), xm.size(), &m), LoadResult::Unsupported);
    EXPECT_EQ(LoadXm(mod.data(), mod.size(), &m), LoadResult::Unsupported);
    // Long enough to reach the tag offset, so the refusal comes from LoadMod finding no known tag
    // and not from the size check in LoadModule.
    const Bytes noise(4000, 0x5A);
    EXPECT_EQ(LoadModule(noise.data(), noise.size(), &m), LoadResult::Unsupported);
    // A null pointer is accepted as an empty input only with size 0; with any other size
    // LoadModule returns Invalid.
    EXPECT_EQ(LoadModule(nullptr, 0, &m), LoadResult::Unsupported);
}

// ---- Real modules ---------------------------------------------------------------------------

bool ReadFile(const std::string& path, Bytes* bytes) {
    // Binary mode matters where text mode translates line endings, which would alter module data.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

TEST(LoadCorpus, EveryModuleLoadsWithItsFormatAndChannels) {
    const std::string root = QUORVANE_MODULE_CORPUS;
    Bytes probe;
    // The readme stands for the whole corpus: without it the test is skipped, but once it is found
    // a missing module is a failure, not a skip.
    if (!ReadFile(root + "/README.md", &probe))
        GTEST_SKIP() << "no module corpus at " << root;
    const struct {
        const char* file;
        ModuleFormat format;
        int channels;
    } files[] = {
        {"corpses.mod", ModuleFormat::Mod, 4},        {"termigator.mod", ModuleFormat::Mod, 4},
        {"SCANNER.MOD", ModuleFormat::Mod, 6},        {"mph.xm", ModuleFormat::Xm, 8},
        {"finalman-quickie.xm", ModuleFormat::Xm, 8}, {"flow.xm", ModuleFormat::Xm, 8},
        {"heroes06.xm", ModuleFormat::Xm, 10},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        Bytes bytes;
        ASSERT_TRUE(ReadFile(root + "/" + f.file, &bytes));
        Module m;
        ASSERT_EQ(LoadModule(bytes.data(), bytes.size(), &m), LoadResult::Ok);
        EXPECT_EQ(m.format, f.format);
        EXPECT_EQ(m.channels, f.channels);
        ExpectPlayable(m);
        // Counts frames over the whole module, because a loader that lost the sample data would
        // still pass ExpectPlayable: silent samples are valid.
        size_t sampleFrames = 0;
        for (const Instrument& ins : m.instruments)
            for (const Sample& s : ins.samples)
                sampleFrames += s.data.size();
        EXPECT_GE(sampleFrames, 500u);  // mph.xm holds 600 frames of chip waves
        if (f.format == ModuleFormat::Xm) {
            EXPECT_TRUE(m.linearFrequencies);
        }
    }
    // The one file whose restart position the song relies on.
    Bytes bytes;
    Module m;
    ASSERT_TRUE(ReadFile(root + "/finalman-quickie.xm", &bytes));
    ASSERT_EQ(LoadModule(bytes.data(), bytes.size(), &m), LoadResult::Ok);
    // A value other than 0 is needed here, since 0 is also what a rejected restart position turns
    // into.
    EXPECT_EQ(m.restartPosition, 5);
    EXPECT_EQ(m.initialSpeed, 3);
}

}  // namespace
}  // namespace audio
