#include "app/display_power.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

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

TEST(DisplayPower, OnlyTheConsoleDisplayStateWithAWholeValueIsRead) {
    const uint8_t value[4] = {0, 0, 0, 0};
    const uint8_t on[8] = {1, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
    uint8_t otherId[16];
    std::memcpy(otherId, kConsoleDisplayStateId, 16);
    otherId[15] ^= 1;
    uint32_t state = 99;
    EXPECT_TRUE(ReadConsoleDisplayState(kConsoleDisplayStateId, 4, value, &state));
    EXPECT_EQ(state, 0u);
    EXPECT_TRUE(ReadConsoleDisplayState(kConsoleDisplayStateId, 8, on, &state));
    EXPECT_EQ(state, 1u);
    state = 99;
    EXPECT_FALSE(ReadConsoleDisplayState(otherId, 4, value, &state));
    EXPECT_FALSE(ReadConsoleDisplayState(kConsoleDisplayStateId, 3, value, &state));
    EXPECT_FALSE(ReadConsoleDisplayState(kConsoleDisplayStateId, 4, nullptr, &state));
    EXPECT_FALSE(ReadConsoleDisplayState(nullptr, 4, value, &state));
    EXPECT_EQ(state, 99u) << "a refused broadcast wrote a state";
}

}  // namespace
