/*
 * Builds icon files from synthetic pictures and takes the bytes apart again with its own
 * little-endian readers. Probe is both the render callback and the expected picture, so stored
 * texels can be compared with what was rendered. The small images are unpacked by hand, while the
 * 256 one goes through stb_image. A second test feeds in unusable pictures and expects an empty
 * result.
 */
#include "tools/assets/icon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace assets {
namespace {

// No bounds check: callers assert the length first. The unsigned 32-bit result lets U32 shift the
// upper half by 16 without signed overflow.
uint32_t U16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

// A picture whose every texel tells where it is and at which size, with a transparent left
// half, so flips, channel swaps and mask mistakes show.
gfx::ImageLevel Probe(uint32_t size) {
    gfx::ImageLevel level = gfx::MakeLevel(gfx::PixelFormat::Rgba8, size, size);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            uint8_t* t = level.bytes.data() + y * level.rowPitch + x * 4;
            t[0] = static_cast<uint8_t>(x);
            t[1] = static_cast<uint8_t>(y);
            // Wraps to 0 at 256, which still differs from the other three sizes; x and y stop at
            // 255 and fit.
            t[2] = static_cast<uint8_t>(size);
            // The two alphas lie on either side of the mask's threshold of 128.
            t[3] = x < size / 2 ? 0 : 255;
        }
    }
    return level;
}

TEST(IconFile, HoldsFourImagesThatReadBackAsRendered) {
    const std::vector<uint8_t> file = MakeIconFile(Probe);
    // Fatal, unlike the EXPECT checks, because the directory reads below would run past a shorter
    // file.
    ASSERT_GE(file.size(), 6u + 4 * 16);
    EXPECT_EQ(U16(file, 0), 0u);
    EXPECT_EQ(U16(file, 2), 1u);
    ASSERT_EQ(U16(file, 4), 4u);

    size_t expectedOffset = 6 + 4 * 16;
    for (int i = 0; i < 4; ++i) {
        const uint32_t size = kIconSizes[i];
        SCOPED_TRACE(size);
        const size_t entry = 6 + 16 * i;
        EXPECT_EQ(file[entry], size == 256 ? 0 : size);
        EXPECT_EQ(file[entry + 1], size == 256 ? 0 : size);
        EXPECT_EQ(U16(file, entry + 4), 1u);
        EXPECT_EQ(U16(file, entry + 6), 32u);
        const uint32_t bytes = U32(file, entry + 8);
        const uint32_t offset = U32(file, entry + 12);
        ASSERT_EQ(offset, expectedOffset) << "images follow each other";
        // Added in 64 bits so a bad offset cannot wrap round; the image reads below depend on this
        // bound.
        ASSERT_LE(uint64_t{offset} + bytes, file.size());
        expectedOffset += bytes;
        const gfx::ImageLevel want = Probe(size);

        if (size == 256) {
            const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
            ASSERT_EQ(std::memcmp(&file[offset], signature, 8), 0);
            int w = 0, h = 0, channels = 0;
            stbi_uc* png =
                stbi_load_from_memory(&file[offset], static_cast<int>(bytes), &w, &h, &channels, 4);
            ASSERT_NE(png, nullptr);
            EXPECT_EQ(w, 256);
            EXPECT_EQ(h, 256);
            // stb_image returns packed rows of four channels, so comparing whole buffers needs
            // Probe's rows to be unpadded too.
            EXPECT_EQ(std::memcmp(png, want.bytes.data(), want.bytes.size()), 0);
            stbi_image_free(png);
            continue;
        }

        EXPECT_EQ(U32(file, offset), 40u);
        EXPECT_EQ(U32(file, offset + 4), size);
        EXPECT_EQ(U32(file, offset + 8), 2 * size);
        EXPECT_EQ(U16(file, offset + 12), 1u);
        EXPECT_EQ(U16(file, offset + 14), 32u);
        EXPECT_EQ(U32(file, offset + 16), 0u);
        const uint32_t maskPitch = (size + 31) / 32 * 4;
        // At 48 texels this is 40 + 9216 + 384 = 9640 bytes. It must hold before the loops below
        // walk the colours and the mask by pointer.
        ASSERT_EQ(bytes, 40 + size * size * 4 + maskPitch * size);
        // Colour rows bottom-up in B, G, R, A order.
        const uint8_t* colour = &file[offset + 40];
        for (uint32_t y = 0; y < size; ++y) {
            for (uint32_t x = 0; x < size; ++x) {
                // The top row is stored last: at 16 texels, y = 0 is read from stored row 15.
                const uint8_t* got = colour + ((size - 1 - y) * size + x) * 4;
                const uint8_t* src = want.bytes.data() + y * want.rowPitch + x * 4;
                ASSERT_EQ(got[0], src[2]);
                ASSERT_EQ(got[1], src[1]);
                ASSERT_EQ(got[2], src[0]);
                ASSERT_EQ(got[3], src[3]);
            }
        }
        // Mask: set over the transparent left half only.
        const uint8_t* mask = colour + size * size * 4;
        // Each mask row has the same pattern, so the row number needs no flip here.
        for (uint32_t row = 0; row < size; ++row) {
            for (uint32_t x = 0; x < size; ++x) {
                // Brings the texel's bit down to bit 0: x = 10 shifts byte 1 right by 5.
                const bool set = (mask[row * maskPitch + x / 8] >> (7 - x % 8)) & 1;
                ASSERT_EQ(set, x < size / 2) << row << "," << x;
            }
        }
    }
    EXPECT_EQ(expectedOffset, file.size()) << "nothing after the last image";
    EXPECT_EQ(MakeIconFile(Probe), file);
}

TEST(IconFile, PicturesOfTheWrongSizeGiveNoFile) {
    // Sizes 16 and 32 succeed first, so this also shows that images already encoded are discarded
    // when a later one fails.
    const auto wrongAt48 = [](uint32_t size) { return Probe(size == 48 ? 47 : size); };
    EXPECT_TRUE(MakeIconFile(wrongAt48).empty());
    EXPECT_TRUE(MakeIconFile([](uint32_t) { return gfx::ImageLevel{}; }).empty());
}

}  // namespace
}  // namespace assets
