#include "flare/flare_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// Colour bytes the renderer makes of each row: trunc(fraction * 255).
struct Bytes {
    int red;
    int green;
    int blue;
};

const Bytes kExpectedBytes[kFlareTableSize] = {
    {0x94, 0x94, 0x22}, {0x04, 0x04, 0x1D}, {0x20, 0x20, 0x33}, {0x12, 0x12, 0x1E},  // 0-3
    {0x3F, 0x3F, 0x27}, {0x87, 0x87, 0x17}, {0x71, 0x71, 0x14}, {0x07, 0x07, 0x2D},  // 4-7
    {0x3A, 0x3A, 0x23}, {0x07, 0x07, 0x2E}, {0x2F, 0x2F, 0x1D}, {0x87, 0x87, 0x17},  // 8-11
    {0x3F, 0x3F, 0x27}, {0x49, 0x49, 0x0D}, {0x3F, 0x3F, 0x27}, {0x07, 0x07, 0x2E},  // 12-15
    {0x07, 0x07, 0x2E}, {0x07, 0x07, 0x2E}, {0x64, 0x64, 0x37}, {0x64, 0x64, 0x37},  // 16-19
    {0x64, 0x64, 0x37}, {0x64, 0x64, 0x37}, {0x3F, 0x3F, 0x27}, {0x64, 0x64, 0x37},  // 20-23
    {0x64, 0x64, 0x37}, {0x0E, 0x2F, 0x2A}, {0x09, 0x1C, 0x1C}, {0x09, 0x1B, 0x1C},  // 24-27
    {0x0E, 0x2C, 0x2A}, {0x07, 0x14, 0x16}, {0x07, 0x14, 0x16}, {0x05, 0x0F, 0x12},  // 28-31
    {0x09, 0x1E, 0x23}, {0x09, 0x1D, 0x23}, {0x04, 0x0A, 0x10}, {0x04, 0x0A, 0x10},  // 32-35
    {0x0C, 0x2B, 0x25}, {0x08, 0x1A, 0x19}, {0x08, 0x1A, 0x19}, {0x0C, 0x28, 0x25},  // 36-39
    {0x06, 0x13, 0x13}, {0x06, 0x13, 0x13}, {0x04, 0x0D, 0x0E}, {0x07, 0x1B, 0x1C},  // 40-43
    {0x07, 0x1A, 0x1C}, {0x03, 0x09, 0x0C}, {0x03, 0x09, 0x0C}, {0x0C, 0x1F, 0x25},  // 44-47
    {0x15, 0x33, 0x3F}, {0x08, 0x12, 0x19}, {0x12, 0x27, 0x35}, {0x12, 0x27, 0x35},  // 48-51
};

int ColourByte(float fraction) {
    return static_cast<int>(static_cast<double>(fraction) * 255);
}

class FlareTableTest : public ::testing::Test {
  protected:
    void SetUp() override { BuildFlareTable(); }
};

TEST_F(FlareTableTest, EveryRowGivesItsColourBytes) {
    ASSERT_EQ(flareElementCount, 52);
    for (int row = 0; row < kFlareTableSize; ++row) {
        const FlareElement& e = flareTable[row];
        const Bytes& want = kExpectedBytes[row];
        EXPECT_EQ(ColourByte(e.red), want.red) << "row " << row;
        EXPECT_EQ(ColourByte(e.green), want.green) << "row " << row;
        EXPECT_EQ(ColourByte(e.blue), want.blue) << "row " << row;
    }
}

TEST_F(FlareTableTest, PlainRowZeroTruncatesBlueJustBelow35) {
    const FlareElement& e = flareTable[0];
    EXPECT_EQ(e.slot, 1);
    EXPECT_FLOAT_EQ(e.position, 0.889f);
    EXPECT_FLOAT_EQ(e.size, 0.03f);
    EXPECT_NEAR(e.red, 0.58196f, 1e-5f);
    EXPECT_EQ(e.green, e.red);
    EXPECT_NEAR(e.blue, 0.13725f, 1e-5f);
    // 50 * 0.7 / 255 * 255 is 35 on paper; the stored float comes out a hair below.
    EXPECT_LT(static_cast<double>(e.blue) * 255, 35.0);
    EXPECT_EQ(ColourByte(e.blue), 0x22);
}

TEST_F(FlareTableTest, GreenBoostFadesOutByPositionOne) {
    // Row 25 at position 0.191: w = 0.65 * 0.191 = 0.12415, green factor 1.52585.
    const FlareElement& row25 = flareTable[25];
    EXPECT_EQ(row25.slot, 4);
    EXPECT_FLOAT_EQ(row25.position, 0.191f);
    EXPECT_FLOAT_EQ(row25.size, 0.13f);
    EXPECT_NEAR(row25.green, 0.18717f, 1e-5f);
    EXPECT_NEAR(row25.green / (39.1 * 0.8 / 255), 1.52585, 1e-5);
    EXPECT_NEAR(row25.red, 18 * 0.8 / 255, 1e-7);

    // Rows 50 and 51 lie beyond position 1: the boost is capped away and green is plain.
    for (int row : {50, 51}) {
        EXPECT_NEAR(flareTable[row].green, 39.1 / 255, 1e-7) << "row " << row;
    }
}

TEST_F(FlareTableTest, RowsKeepSlotSizeAndPositionApart) {
    // Row 48 is the one large element; its fields must not trade places.
    const FlareElement& e = flareTable[48];
    EXPECT_EQ(e.slot, 4);
    EXPECT_FLOAT_EQ(e.size, 0.936f);
    EXPECT_FLOAT_EQ(e.position, -0.8388f);
    EXPECT_EQ(flareTable[51].slot, 5);
    EXPECT_FLOAT_EQ(flareTable[51].size, 0.1248f);
    EXPECT_FLOAT_EQ(flareTable[51].position, 1.4f);
}

}  // namespace
