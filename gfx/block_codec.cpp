#include "gfx/block_codec.h"

#include <cstring>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

namespace gfx {
namespace {

struct Rgb {
    int r, g, b;
};

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Widens 5- and 6-bit channels by repeating their top bits, so 0 stays 0 and full stays 255.
Rgb ExpandRgb565(uint16_t v) {
    const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

// Rounded weighted mean (wa * a + wb * b) / (wa + wb).
int Mix(int a, int wa, int b, int wb) {
    const int total = wa + wb;
    return (a * wa + b * wb + total / 2) / total;
}

Rgb MixRgb(Rgb a, int wa, Rgb b, int wb) {
    return {Mix(a.r, wa, b.r, wb), Mix(a.g, wa, b.g, wb), Mix(a.b, wa, b.b, wb)};
}

// Decodes a colour block. forceFourColour is set for the colour half of BC3, which ignores
// the order of the end colours.
void DecodeColourBlock(const uint8_t* block, uint8_t* rgba, bool forceFourColour) {
    const uint16_t raw0 = ReadU16(block), raw1 = ReadU16(block + 2);
    const Rgb c0 = ExpandRgb565(raw0), c1 = ExpandRgb565(raw1);
    Rgb palette[4] = {c0, c1, {}, {}};
    uint8_t alpha[4] = {255, 255, 255, 255};
    if (forceFourColour || raw0 > raw1) {
        palette[2] = MixRgb(c0, 2, c1, 1);
        palette[3] = MixRgb(c0, 1, c1, 2);
    } else {
        palette[2] = MixRgb(c0, 1, c1, 1);
        palette[3] = {0, 0, 0};
        alpha[3] = 0;
    }
    uint32_t indices = static_cast<uint32_t>(block[4]) | (static_cast<uint32_t>(block[5]) << 8) |
                       (static_cast<uint32_t>(block[6]) << 16) |
                       (static_cast<uint32_t>(block[7]) << 24);
    for (int i = 0; i < 16; ++i, indices >>= 2) {
        const unsigned k = indices & 3;
        uint8_t* t = rgba + i * 4;
        t[0] = static_cast<uint8_t>(palette[k].r);
        t[1] = static_cast<uint8_t>(palette[k].g);
        t[2] = static_cast<uint8_t>(palette[k].b);
        t[3] = alpha[k];
    }
}

}  // namespace

void DecodeBc1Block(const uint8_t* block, uint8_t* rgba) {
    DecodeColourBlock(block, rgba, false);
}

void DecodeBc3AlphaBlock(const uint8_t* block, uint8_t* rgba) {
    const int a0 = block[0], a1 = block[1];
    uint8_t values[8] = {static_cast<uint8_t>(a0), static_cast<uint8_t>(a1)};
    if (a0 > a1) {
        for (int k = 1; k <= 6; ++k)
            values[k + 1] = static_cast<uint8_t>(Mix(a0, 7 - k, a1, k));
    } else {
        for (int k = 1; k <= 4; ++k)
            values[k + 1] = static_cast<uint8_t>(Mix(a0, 5 - k, a1, k));
        values[6] = 0;
        values[7] = 255;
    }
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i, indices >>= 3)
        rgba[i * 4 + 3] = values[indices & 7];
}

void DecodeBc3Block(const uint8_t* block, uint8_t* rgba) {
    DecodeColourBlock(block + 8, rgba, true);
    DecodeBc3AlphaBlock(block, rgba);
}

bool IsBc1FourColourBlock(const uint8_t* block) {
    return ReadU16(block) > ReadU16(block + 2);
}

void EncodeBc1Block(const uint8_t* rgba, uint8_t* block) {
    stb_compress_dxt_block(block, rgba, 0, STB_DXT_HIGHQUAL);
}

void EncodeBc3Block(const uint8_t* rgba, uint8_t* block) {
    stb_compress_dxt_block(block, rgba, 1, STB_DXT_HIGHQUAL);
}

void TranscodeBc1ToBc3Block(const uint8_t* bc1, uint8_t* bc3) {
    if (IsBc1FourColourBlock(bc1)) {
        // a0 = a1 = 255 with all indices 0 reads as 255 for every texel.
        static const uint8_t kOpaqueAlpha[8] = {255, 255, 0, 0, 0, 0, 0, 0};
        std::memcpy(bc3, kOpaqueAlpha, 8);
        std::memcpy(bc3 + 8, bc1, 8);
        return;
    }
    uint8_t texels[kBlockTexelBytes];
    DecodeBc1Block(bc1, texels);
    // Transparent texels decode as black; left so, they would drag the end colours of the
    // new block towards black. Give them the first end colour, which is visible elsewhere.
    const Rgb end = ExpandRgb565(ReadU16(bc1));
    for (int i = 0; i < 16; ++i) {
        if (texels[i * 4 + 3] != 0)
            continue;
        texels[i * 4 + 0] = static_cast<uint8_t>(end.r);
        texels[i * 4 + 1] = static_cast<uint8_t>(end.g);
        texels[i * 4 + 2] = static_cast<uint8_t>(end.b);
    }
    EncodeBc3Block(texels, bc3);
}

}  // namespace gfx
