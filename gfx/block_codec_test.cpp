#include "gfx/block_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace gfx {
namespace {

using Texel = std::array<int, 4>;

Texel TexelAt(const uint8_t* rgba, int i) {
    return {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
}

// End colours: 0xFC00 is r=31, g=32, b=0 -> (255, 130, 0); 0x081F is r=1, g=0, b=31 -> (8, 0, 255).
// Index bytes 0xE4 give texels the indices 0, 1, 2, 3 in turn.
constexpr uint8_t kIndices0123[4] = {0xE4, 0xE4, 0xE4, 0xE4};

TEST(BlockCodec, Bc1FourColourModeInterpolatesInThirds) {
    const uint8_t block[8] = {0x00, 0xFC, 0x1F, 0x08, 0xE4, 0xE4, 0xE4, 0xE4};
    uint8_t rgba[64];
    DecodeBc1Block(block, rgba);
    // (2*255+8)/3 = 172.67, 260/3 = 86.67, 255/3 = 85; (255+16)/3 = 90.33, 130/3 = 43.33, 510/3 =
    // 170.
    const Texel expected[4] = {
        {255, 130, 0, 255}, {8, 0, 255, 255}, {173, 87, 85, 255}, {90, 43, 170, 255}};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(TexelAt(rgba, i), expected[i % 4]) << "texel " << i;
    EXPECT_TRUE(IsBc1FourColourBlock(block));
}

TEST(BlockCodec, Bc1ThreeColourModeHasMidpointAndTransparentBlack) {
    // Same end colours in the other order: c0 <= c1.
    const uint8_t block[8] = {0x1F, 0x08, 0x00, 0xFC, 0xE4, 0xE4, 0xE4, 0xE4};
    uint8_t rgba[64];
    DecodeBc1Block(block, rgba);
    // (8+255)/2 = 131.5, 130/2 = 65, 255/2 = 127.5, rounded half up.
    const Texel expected[4] = {
        {8, 0, 255, 255}, {255, 130, 0, 255}, {132, 65, 128, 255}, {0, 0, 0, 0}};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(TexelAt(rgba, i), expected[i % 4]) << "texel " << i;
    EXPECT_FALSE(IsBc1FourColourBlock(block));

    const uint8_t equalEnds[8] = {0x00, 0xFC, 0x00, 0xFC, 0, 0, 0, 0};
    EXPECT_FALSE(IsBc1FourColourBlock(equalEnds));
}

// Alpha indices 0..7 for texels 0..7 and again for 8..15, 3 bits each from the lowest bit.
constexpr uint8_t kAlphaIndices[6] = {0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};

TEST(BlockCodec, Bc3AlphaModes) {
    struct Case {
        uint8_t a0, a1;
        int values[8];
    };
    const Case cases[] = {
        // a0 > a1: (6*200+10)/7 = 172.86, (5*200+2*10)/7 = 145.71, 118.57, 91.43, 64.29, 37.14.
        {200, 10, {200, 10, 173, 146, 119, 91, 64, 37}},
        // a0 <= a1: (4*10+200)/5 = 48, 86, 124, 162, then 0 and 255.
        {10, 200, {10, 200, 48, 86, 124, 162, 0, 255}},
    };
    for (const Case& c : cases) {
        uint8_t block[16] = {c.a0, c.a1};
        for (int i = 0; i < 6; ++i)
            block[2 + i] = kAlphaIndices[i];
        // Colour half: white in both ends.
        block[8] = block[9] = block[10] = block[11] = 0xFF;
        uint8_t rgba[64];
        DecodeBc3Block(block, rgba);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(rgba[i * 4 + 3], c.values[i % 8]) << "a0 " << int(c.a0) << " texel " << i;
    }
}

TEST(BlockCodec, Bc3ColourHalfIgnoresEndOrder) {
    // The 3-colour ordering of a BC1 block still reads as 4 opaque colours inside BC3.
    uint8_t block[16] = {255, 255, 0, 0, 0, 0, 0, 0, 0x1F, 0x08, 0x00, 0xFC};
    for (int i = 0; i < 4; ++i)
        block[12 + i] = kIndices0123[i];
    uint8_t rgba[64];
    DecodeBc3Block(block, rgba);
    // (2*8+255)/3 = 90.33, 130/3 = 43.33, 510/3 = 170; (8+510)/3 = 172.67, 260/3 = 86.67, 255/3
    // = 85.
    EXPECT_EQ(TexelAt(rgba, 2), (Texel{90, 43, 170, 255}));
    EXPECT_EQ(TexelAt(rgba, 3), (Texel{173, 87, 85, 255}));
}

// Colours on one line in RGB space, as a block encoder can represent them, and alpha in
// sevenths of 255, which an 8-value alpha block holds exactly.
void FillGradient(uint8_t* rgba, bool withAlpha) {
    for (int i = 0; i < 16; ++i) {
        const int t = i % 4;
        rgba[i * 4 + 0] = static_cast<uint8_t>(40 + t * 50);
        rgba[i * 4 + 1] = static_cast<uint8_t>(200 - t * 40);
        rgba[i * 4 + 2] = static_cast<uint8_t>(90);
        rgba[i * 4 + 3] = withAlpha ? static_cast<uint8_t>((i / 2) * 255 / 7) : 255;
    }
}

void ExpectClose(const uint8_t* a, const uint8_t* b, int tolerance) {
    for (int i = 0; i < 64; ++i)
        ASSERT_LE(std::abs(a[i] - b[i]), tolerance) << "byte " << i;
}

TEST(BlockCodec, EncodeThenDecodeStaysClose) {
    uint8_t source[64], decoded[64], bc1[8], bc3[16];
    FillGradient(source, false);
    EncodeBc1Block(source, bc1);
    DecodeBc1Block(bc1, decoded);
    ExpectClose(source, decoded, 24);

    FillGradient(source, true);
    EncodeBc3Block(source, bc3);
    DecodeBc3Block(bc3, decoded);
    ExpectClose(source, decoded, 24);
    for (int i = 0; i < 16; ++i)
        EXPECT_LE(std::abs(source[i * 4 + 3] - decoded[i * 4 + 3]), 3);
}

TEST(BlockCodec, TranscodeBc1ToBc3KeepsTexels) {
    // 4-colour: exact, the colour half copied behind an opaque alpha block.
    const uint8_t four[8] = {0x00, 0xFC, 0x1F, 0x08, 0xE4, 0x1B, 0x4E, 0xB1};
    uint8_t bc3[16], fromBc1[64], fromBc3[64];
    TranscodeBc1ToBc3Block(four, bc3);
    DecodeBc1Block(four, fromBc1);
    DecodeBc3Block(bc3, fromBc3);
    ExpectClose(fromBc1, fromBc3, 0);

    // 3-colour cut-out block (indices 0, 1, 3, 0): alpha 0 must survive, the end colours stay.
    const uint8_t three[8] = {0x1F, 0x08, 0x00, 0xFC, 0x34, 0x34, 0x34, 0x34};
    TranscodeBc1ToBc3Block(three, bc3);
    DecodeBc1Block(three, fromBc1);
    DecodeBc3Block(bc3, fromBc3);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(fromBc3[i * 4 + 3], fromBc1[i * 4 + 3]) << "texel " << i;
        if (fromBc1[i * 4 + 3] == 0)
            continue;
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(fromBc3[i * 4 + c] - fromBc1[i * 4 + c]), 8);
    }
}

}  // namespace
}  // namespace gfx
