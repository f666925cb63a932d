/*
 * Checks the display and power rules with plain values, without a window or a real broadcast. The
 * DisplayPower tests each run one object through a list of steps, so a row depends on the state
 * left by those before it and the order matters. The PowerSettings tests use independent rows that
 * cover sorting a broadcast, the identifiers' byte order and the frame limit.
 */
#include "app/display_power.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Both the reported change and the resulting Drawing() are checked at each step, so that a
// repeated or unknown state is seen to leave the flag alone while off as well as while on.
TEST(DisplayPower, OffStopsDrawingAndOnOrDimmedBringsItBackOnce) {
    DisplayPower power;
    EXPECT_TRUE(power.Drawing());
    const struct {
        uint32_t state;
        DisplayChange change;
        bool drawing;
    } steps[] = {
        {1, DisplayChange::None, true},  // the report that comes with the registration
        {2, DisplayChange::None, true},  // dimmed is still visible
        {0, DisplayChange::WentOff, false}, {0, DisplayChange::None, false},
        {7, DisplayChange::None, false},  // unknown: no change
        {2, DisplayChange::CameBack, true}, {0, DisplayChange::WentOff, false},
        {1, DisplayChange::CameBack, true}, {0xFFFFFFFF, DisplayChange::None, true},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(power.Report(s.state), s.change) << s.state;
        EXPECT_EQ(power.Drawing(), s.drawing) << s.state;
    }
}

// The resume is held back until a frame is shown with the display on, and is then given once.
// Going off again before that must not lose it for the next return.
TEST(DisplayPower, MusicComesBackWithTheFirstFrameShownAfterTheDisplay) {
    DisplayPower power;
    const struct {
        const char* what;
        int state;  // reported before the frame; -1: none
        bool frameShown;
        bool resumes;
    } steps[] = {
        {"the run's own frames: the music never paused", -1, true, false},
        {"the display goes off: no frames", 0, false, false},
        {"back on, but the device cannot draw yet", 1, false, false},
        {"still nothing shown", -1, false, false},
        {"the first frame shown", -1, true, true},
        {"the frames after it", -1, true, false},
        {"off and on again before any frame", 0, false, false},
        {"dimmed counts as on; the frame is shown", 2, true, true},
        {"off, a frame reported shown while off changes nothing", 0, true, false},
        {"on again", 1, true, true},
    };
    for (const auto& s : steps) {
        if (s.state >= 0)
            power.Report(static_cast<uint32_t>(s.state));
        EXPECT_EQ(power.MusicResumesAfter(s.frameShown), s.resumes) << s.what;
    }
}

TEST(PowerSettings, DisplayStatesAndThePowerSourceWithAWholeValueAreRead) {
    const uint8_t off[4] = {0, 0, 0, 0};
    // The 0xEE tail shows that only the first four bytes count: with a length of 8 the value is
    // still 1.
    const uint8_t on[8] = {1, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
    const uint8_t battery[4] = {1, 0, 0, 0};
    uint8_t otherId[16];
    std::memcpy(otherId, kConsoleDisplayStateId, 16);
    // One flipped bit in the last byte makes another setting, so a comparison that stopped short
    // of 16 bytes would fail.
    otherId[15] ^= 1;
    const struct {
        const char* what;
        const uint8_t* id;
        uint32_t length;
        const uint8_t* data;
        PowerSettingKind kind;
        uint32_t value;  // 99: untouched
    } cases[] = {
        {"console display off", kConsoleDisplayStateId, 4, off, PowerSettingKind::DisplayState, 0},
        {"console display on, longer data", kConsoleDisplayStateId, 8, on,
         PowerSettingKind::DisplayState, 1},
        {"session display on", kSessionDisplayStatusId, 4, on, PowerSettingKind::DisplayState, 1},
        {"on battery", kPowerSourceId, 4, battery, PowerSettingKind::PowerSource, 1},
        {"another setting", otherId, 4, off, PowerSettingKind::Other, 99},
        {"too short", kSessionDisplayStatusId, 3, off, PowerSettingKind::Other, 99},
        {"no data", kPowerSourceId, 4, nullptr, PowerSettingKind::Other, 99},
        {"no identifier", nullptr, 4, off, PowerSettingKind::Other, 99},
    };
    for (const auto& c : cases) {
        // No row's data holds 99, so finding it afterwards proves that nothing was written.
        uint32_t value = 99;
        EXPECT_EQ(ReadPowerSetting(c.id, c.length, c.data, &value), c.kind) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
    }
}

// The identifiers as Windows' headers define them, field by field.
TEST(PowerSettings, IdentifiersInMemoryOrder) {
    const struct {
        const uint8_t* id;
        uint32_t data1;
        uint16_t data2, data3;
        uint8_t data4[8];
    } cases[] = {
        {kConsoleDisplayStateId,
         0x6FE69556,
         0x704A,
         0x47A0,
         {0x8F, 0x24, 0xC2, 0x8D, 0x93, 0x6F, 0xDA, 0x47}},
        {kSessionDisplayStatusId,
         0x2B84C20E,
         0xAD23,
         0x4DDF,
         {0x93, 0xDB, 0x05, 0xFF, 0xBD, 0x7E, 0xFC, 0xA5}},
        {kPowerSourceId,
         0x5D3E9A59,
         0xE9D5,
         0x4B00,
         {0xA6, 0xBD, 0xFF, 0x34, 0xFF, 0x51, 0x65, 0x48}},
    };
    for (const auto& c : cases) {
        // Puts the little-endian field together: 0x56, 0x95, 0xE6, 0x6F gives 0x6FE69556. The top
        // byte is widened first because a value of 0x80 or more shifted by 24 would not fit an
        // int.
        const uint32_t data1 = c.id[0] | c.id[1] << 8 | c.id[2] << 16 | uint32_t{c.id[3]} << 24;
        EXPECT_EQ(data1, c.data1);
        EXPECT_EQ(c.id[4] | c.id[5] << 8, c.data2) << std::hex << c.data1;
        EXPECT_EQ(c.id[6] | c.id[7] << 8, c.data3) << std::hex << c.data1;
        EXPECT_EQ(std::memcmp(c.id + 8, c.data4, 8), 0) << std::hex << c.data1;
    }
}

// Division rounds down, as 1000 / 30 gives 33. Source 7 shows that any value but 0 is limited, and
// 3,000,000,000 is a frequency beyond the range of a signed 32-bit number.
TEST(PowerSettings, ThirtyFramesASecondAtMostAwayFromMains) {
    const struct {
        uint32_t source;
        uint64_t frequency, ticks;
    } cases[] = {
        {0, 10000000, 0},           {1, 10000000, 333333}, {2, 10000000, 333333},
        {1, 3000000000, 100000000}, {7, 1000, 33},         {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MinimumFrameTicks(c.source, c.frequency), c.ticks)
            << c.source << " " << c.frequency;
}

}  // namespace
