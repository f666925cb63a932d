/*
 * Checks the built flare table against a second, separately written copy of the design. Each row
 * is compared in three ways: copied fields exactly, colour fractions against formulas repeated
 * here, and final colour bytes against literal values. Two further tests work through single rows
 * where truncation or the green boost matters most. The fixture rebuilds the global table before
 * each test, so the tests can run in any order.
 */
#include "flare/flare_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// This enum and the helpers below repeat the table's rules on purpose and share no code with it,
// so a change to a formula there shows up as a mismatch. A deliberate change must be made in both
// places, and in the bytes.
enum Rule { kPlain, kBoost };

// Every row as the flare was designed: slot, position, size, colour on a 0..255 scale with its
// brightness k and colour rule, and the colour bytes the renderer makes of it.
struct DesignedRow {
    // The fields are filled by position from the rows below. The three bytes are written out
    // rather than computed, so they still catch an error made in both copies of a formula.
    int slot;
    float position, size;
    float r, g, b, k;
    Rule rule;
    int redByte, greenByte, blueByte;
};

// clang-format off
const DesignedRow kDesigned[kFlareTableSize] = {
    {1, 0.889f, 0.03f, 212.0f, 212.0f, 50.0f, 0.7f, kPlain, 0x94, 0x94, 0x22},  // 0
    {1, 0.828f, 0.015f, 7.0f, 7.0f, 42.0f, 0.7f, kPlain, 0x04, 0x04, 0x1D},  // 1
    {2, 0.793f, 0.015f, 46.0f, 46.0f, 74.0f, 0.7f, kPlain, 0x20, 0x20, 0x33},  // 2
    {1, 0.608f, 0.03f, 27.0f, 27.0f, 44.0f, 0.7f, kPlain, 0x12, 0x12, 0x1E},  // 3
    {2, 0.311f, 0.015f, 91.0f, 91.0f, 56.0f, 0.7f, kPlain, 0x3F, 0x3F, 0x27},  // 4
    {2, 0.233f, 0.015f, 194.0f, 194.0f, 34.0f, 0.7f, kPlain, 0x87, 0x87, 0x17},  // 5
    {1, 0.171f, 0.03f, 162.0f, 162.0f, 29.0f, 0.7f, kPlain, 0x71, 0x71, 0x14},  // 6
    {2, 0.149f, 0.01f, 11.0f, 11.0f, 65.0f, 0.7f, kPlain, 0x07, 0x07, 0x2D},  // 7
    {1, 0.063f, 0.03f, 83.0f, 83.0f, 51.0f, 0.7f, kPlain, 0x3A, 0x3A, 0x23},  // 8
    {1, -0.265f, 0.03f, 11.0f, 11.0f, 67.0f, 0.7f, kPlain, 0x07, 0x07, 0x2E},  // 9
    {1, -0.278f, 0.01f, 68.0f, 68.0f, 42.0f, 0.7f, kPlain, 0x2F, 0x2F, 0x1D},  // 10
    {1, -0.41f, 0.02f, 194.0f, 194.0f, 34.0f, 0.7f, kPlain, 0x87, 0x87, 0x17},  // 11
    {2, -0.6f, 0.02f, 91.0f, 91.0f, 56.0f, 0.7f, kPlain, 0x3F, 0x3F, 0x27},  // 12
    {1, -0.623f, 0.01f, 105.0f, 105.0f, 19.0f, 0.7f, kPlain, 0x49, 0x49, 0x0D},  // 13
    {2, -0.742f, 0.014f, 91.0f, 91.0f, 56.0f, 0.7f, kPlain, 0x3F, 0x3F, 0x27},  // 14
    {2, -0.81f, 0.014f, 11.0f, 11.0f, 67.0f, 0.7f, kPlain, 0x07, 0x07, 0x2E},  // 15
    {1, -0.921f, 0.01f, 11.0f, 11.0f, 67.0f, 0.7f, kPlain, 0x07, 0x07, 0x2E},  // 16
    {2, -0.933f, 0.017f, 11.0f, 11.0f, 67.0f, 0.7f, kPlain, 0x07, 0x07, 0x2E},  // 17
    {1, -0.961f, 0.013f, 144.0f, 144.0f, 79.0f, 0.7f, kPlain, 0x64, 0x64, 0x37},  // 18
    {1, -1.049f, 0.013f, 144.0f, 144.0f, 79.0f, 0.7f, kPlain, 0x64, 0x64, 0x37},  // 19
    {1, -1.2f, 0.013f, 144.0f, 144.0f, 79.0f, 0.7f, kPlain, 0x64, 0x64, 0x37},  // 20
    {1, -1.449f, 0.013f, 144.0f, 144.0f, 79.0f, 0.7f, kPlain, 0x64, 0x64, 0x37},  // 21
    {2, -1.6f, 0.02f, 91.0f, 91.0f, 56.0f, 0.7f, kPlain, 0x3F, 0x3F, 0x27},  // 22
    {1, -1.949f, 0.016f, 144.0f, 144.0f, 79.0f, 0.7f, kPlain, 0x64, 0x64, 0x37},  // 23
    {1, -2.249f, 0.013f, 144.0f, 144.0f, 79.0f, 0.7f, kPlain, 0x64, 0x64, 0x37},  // 24
    {4, 0.191f, 0.13f, 18.0f, 39.1f, 53.0f, 0.8f, kBoost, 0x0E, 0x2F, 0x2A},  // 25
    {5, 0.232f, 0.208f, 9.0f, 18.7f, 28.0f, 1.0f, kBoost, 0x09, 0x1C, 0x1C},  // 26
    {4, 0.25f, 0.115f, 9.0f, 18.7f, 28.0f, 1.0f, kBoost, 0x09, 0x1B, 0x1C},  // 27
    {4, 0.351f, 0.102f, 18.0f, 39.1f, 53.0f, 0.8f, kBoost, 0x0E, 0x2C, 0x2A},  // 28
    {5, 0.392f, 0.066f, 9.0f, 18.7f, 28.0f, 0.8f, kBoost, 0x07, 0x14, 0x16},  // 29
    {4, 0.41f, 0.12f, 9.0f, 18.7f, 28.0f, 0.8f, kBoost, 0x07, 0x14, 0x16},  // 30
    {5, 0.538f, 0.23f, 5.0f, 11.9f, 18.0f, 1.0f, kBoost, 0x05, 0x0F, 0x12},  // 31
    {4, 0.551f, 0.1f, 9.0f, 23.8f, 35.0f, 1.0f, kBoost, 0x09, 0x1E, 0x23},  // 32
    {4, 0.622f, 0.11f, 9.0f, 23.8f, 35.0f, 1.0f, kBoost, 0x09, 0x1D, 0x23},  // 33
    {5, 0.634f, 0.26f, 4.0f, 8.5f, 16.0f, 1.0f, kBoost, 0x04, 0x0A, 0x10},  // 34
    {4, 0.672f, 0.09f, 4.0f, 8.5f, 16.0f, 1.0f, kBoost, 0x04, 0x0A, 0x10},  // 35
    {4, -0.0764f, 0.161f, 18.0f, 39.1f, 53.0f, 0.7f, kBoost, 0x0C, 0x2B, 0x25},  // 36
    {5, -0.0928f, 0.2912f, 9.0f, 18.7f, 28.0f, 0.9f, kBoost, 0x08, 0x1A, 0x19},  // 37
    {4, -0.1f, 0.182f, 9.0f, 18.7f, 28.0f, 0.9f, kBoost, 0x08, 0x1A, 0x19},  // 38
    {4, -0.2646f, 0.18f, 18.0f, 39.1f, 53.0f, 0.7f, kBoost, 0x0C, 0x28, 0x25},  // 39
    {5, -0.2892f, 0.099f, 9.0f, 18.7f, 28.0f, 0.7f, kBoost, 0x06, 0x13, 0x13},  // 40
    {4, -0.3f, 0.153f, 9.0f, 18.7f, 28.0f, 0.7f, kBoost, 0x06, 0x13, 0x13},  // 41
    {5, -0.3228f, 0.442f, 5.0f, 11.9f, 18.0f, 0.8f, kBoost, 0x04, 0x0D, 0x0E},  // 42
    {4, -0.3306f, 0.187f, 9.0f, 23.8f, 35.0f, 0.8f, kBoost, 0x07, 0x1B, 0x1C},  // 43
    {4, -0.3732f, 0.17f, 9.0f, 23.8f, 35.0f, 0.8f, kBoost, 0x07, 0x1A, 0x1C},  // 44
    {5, -0.3804f, 0.476f, 4.0f, 8.5f, 16.0f, 0.8f, kBoost, 0x03, 0x09, 0x0C},  // 45
    {4, -0.4032f, 0.204f, 4.0f, 8.5f, 16.0f, 0.8f, kBoost, 0x03, 0x09, 0x0C},  // 46
    {4, -0.7569f, 0.23f, 18.0f, 39.1f, 53.0f, 0.7f, kBoost, 0x0C, 0x1F, 0x25},  // 47
    {4, -0.8388f, 0.936f, 18.0f, 39.1f, 53.0f, 1.2f, kBoost, 0x15, 0x33, 0x3F},  // 48
    {4, -0.891f, 0.26f, 9.0f, 18.7f, 28.0f, 0.9f, kBoost, 0x08, 0x12, 0x19},  // 49
    {4, 1.32f, 0.091f, 18.0f, 39.1f, 53.0f, 1.0f, kBoost, 0x12, 0x27, 0x35},  // 50
    {5, 1.4f, 0.1248f, 18.0f, 39.1f, 53.0f, 1.0f, kBoost, 0x12, 0x27, 0x35},  // 51
};
// clang-format on

// A colour fraction by the row's rule, in double precision from single inputs, stored as a float.
float Plain(float c, float k) {
    return static_cast<float>(static_cast<double>(c) * k / 255.0);
}
// Row 48 at -0.8388: w = 0.54522, the factor is 1.10478, and 39.1 * 1.10478 * 1.2 = 51.84, which
// truncates to the listed 0x33. From |position| 1 on, w stays at 0.65 and the factor at 1.
float BoostedGreen(float g, float k, float position) {
    const float w = static_cast<float>(0.65f * std::fmin(std::fabs(position), 1.0f));
    return static_cast<float>(static_cast<double>(g) * (1.65 - w) * k / 255.0);
}

int ColourByte(float fraction) {
    return static_cast<int>(static_cast<double>(fraction) * 255);
}

class FlareTableTest : public ::testing::Test {
  protected:
    void SetUp() override { BuildFlareTable(); }
};

TEST_F(FlareTableTest, EveryRowAsDesigned) {
    // A fatal check: with a wrong count the row comparisons below would only add noise.
    ASSERT_EQ(flareElementCount, 52);
    for (int row = 0; row < kFlareTableSize; ++row) {
        // Adds the row number to each failure message inside the loop.
        SCOPED_TRACE("row " + std::to_string(row));
        const FlareElement& e = flareTable[row];
        const DesignedRow& want = kDesigned[row];
        EXPECT_EQ(e.slot, want.slot);
        // Position and size are copied without arithmetic, so they must match exactly. The
        // computed colours below use EXPECT_FLOAT_EQ, which allows a difference of a few units in
        // the last place.
        EXPECT_EQ(e.position, want.position);
        EXPECT_EQ(e.size, want.size);
        EXPECT_FLOAT_EQ(e.red, Plain(want.r, want.k));
        EXPECT_FLOAT_EQ(e.green, want.rule == kPlain ? Plain(want.g, want.k)
                                                     : BoostedGreen(want.g, want.k, want.position));
        EXPECT_FLOAT_EQ(e.blue, Plain(want.b, want.k));
        // The bytes are stricter than the float checks where a value lies near a whole number: a
        // difference in the last place that passes above can still change the truncated byte.
        EXPECT_EQ(ColourByte(e.red), want.redByte);
        EXPECT_EQ(ColourByte(e.green), want.greenByte);
        EXPECT_EQ(ColourByte(e.blue), want.blueByte);
    }
}

// The constant 0.7f lies slightly under 0.7, so 50 * 0.7f is already a little less than 35 before
// the division.
TEST_F(FlareTableTest, PlainRowZeroTruncatesBlueJustBelow35) {
    const FlareElement& e = flareTable[0];
    EXPECT_EQ(e.slot, 1);
    EXPECT_FLOAT_EQ(e.position, 0.889f);
    EXPECT_FLOAT_EQ(e.size, 0.03f);
    EXPECT_NEAR(e.red, 0.58196f, 1e-5f);
    // Exact equality holds because red and green both start at 212 and go through the same plain
    // formula.
    EXPECT_EQ(e.green, e.red);
    EXPECT_NEAR(e.blue, 0.13725f, 1e-5f);
    // 50 * 0.7 / 255 * 255 is 35 on paper; the stored float comes out a hair below.
    EXPECT_LT(static_cast<double>(e.blue) * 255, 35.0);
    // 0x22 is 34. Rounding instead of truncating, or a fraction one step higher, would give 35
    // (0x23).
    EXPECT_EQ(ColourByte(e.blue), 0x22);
}

TEST_F(FlareTableTest, GreenBoostFadesOutByPositionOne) {
    // Row 25 at position 0.191: w = 0.65 * 0.191 = 0.12415, green factor 1.52585.
    const FlareElement& row25 = flareTable[25];
    EXPECT_EQ(row25.slot, 4);
    EXPECT_FLOAT_EQ(row25.position, 0.191f);
    EXPECT_FLOAT_EQ(row25.size, 0.13f);
    EXPECT_NEAR(row25.green, 0.18717f, 1e-5f);
    // Dividing by the plain green, 39.1 * 0.8 / 255, leaves the boost factor alone, so a wrong
    // fade shows up apart from the colour and brightness.
    EXPECT_NEAR(row25.green / (39.1 * 0.8 / 255), 1.52585, 1e-5);
    // Red stays plain even in a boosted row: 18 * 0.8 / 255 = 0.05647.
    EXPECT_NEAR(row25.red, 18 * 0.8 / 255, 1e-7);

    // Rows 50 and 51 lie beyond position 1: the boost is capped away and green is plain.
    for (int row : {50, 51}) {
        // Both rows have brightness 1, so plain green is simply 39.1 / 255 = 0.15333. Their
        // positions, 1.32 and 1.4, would give different and darker greens if the cap were missing.
        EXPECT_NEAR(flareTable[row].green, 39.1 / 255, 1e-7) << "row " << row;
    }
}

}  // namespace
