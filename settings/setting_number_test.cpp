/*
 * Checks the number parser and formatter on plain memory: a table of texts with their expected
 * results, character arrays cut short by the size or by a zero, and a round trip through both
 * functions.
 */
#include "settings/setting_number.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

struct ParseCase {
    const char* text;
    std::optional<int32_t> expected;
};

TEST(SettingNumber, ParsesLikeDecimalScanning) {
    const ParseCase cases[] = {
        {"0", 0},
        {"1", 1},
        {"50", 50},
        {"-3", -3},
        {"+8", 8},
        {"  7abc", 7},
        {"\t\r\n 12 34", 12},
        {"007", 7},
        {"2147483647", std::numeric_limits<int32_t>::max()},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"99999999999999999999999", std::numeric_limits<int32_t>::max()},
        {"-99999999999999999999999", std::numeric_limits<int32_t>::min()},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"- 5", std::nullopt},
        {"x7", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        // strlen leaves the terminator out of the size, so "50" ends at the size check; comparing
        // optionals keeps a parsed 0 distinct from no number.
        EXPECT_EQ(ParseSettingNumber(c.text, std::strlen(c.text)), c.expected)
            << '"' << c.text << '"';
    }
}

TEST(SettingNumber, NeverReadsPastTheGivenSize) {
    // No terminator inside the window: the digits beyond `size` must not count.
    const char text[] = {'4', '2', '9', '9'};
    EXPECT_EQ(ParseSettingNumber(text, 2), 42);
    EXPECT_EQ(ParseSettingNumber(text, 0), std::nullopt);
    // A zero character ends the text even when the size says more.
    const char embedded[] = {'1', '\0', '5', '5'};
    // The size of 4 covers both fives, so the zero alone ends the number at 1.
    EXPECT_EQ(ParseSettingNumber(embedded, sizeof embedded), 1);
    EXPECT_EQ(ParseSettingNumber(nullptr, 10), std::nullopt);
}

TEST(SettingNumber, FormatsAndReadsBack) {
    // The minimum has no positive counterpart in 32 bits, so reading it back depends on the
    // parser's wider magnitude.
    for (int32_t value : {0, 1, -3, 50, 100, std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max()}) {
        const std::string text = FormatSettingNumber(value);
        EXPECT_EQ(ParseSettingNumber(text.c_str(), text.size()), value);
    }
    EXPECT_EQ(FormatSettingNumber(-3), "-3");
    EXPECT_EQ(FormatSettingNumber(50), "50");
}

}  // namespace
