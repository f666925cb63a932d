// The texture pipeline: resampling, mip chains, format conversion and the fast paths.
#include "gfx/image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>

#include "gfx/block_codec.h"
#include "gfx/bmp.h"
#include "gfx/dds.h"

namespace gfx {
namespace {

using Texel = std::array<int, 4>;

// Steps by rowPitch and assumes 4 bytes per texel, so it is meant for Rgba8 and Bgra8 levels.
// Block-compressed levels are decoded first. Channels stay in stored order: a Bgra8 texel returns
// blue first.
Texel TexelAt(const ImageLevel& level, uint32_t x, uint32_t y) {
    const uint8_t* t = level.bytes.data() + y * level.rowPitch + x * 4;
    return {t[0], t[1], t[2], t[3]};
}

// Counterpart of TexelAt. Values must lie in 0 to 255, since the cast would wrap others silently.
void SetTexel(ImageLevel& level, uint32_t x, uint32_t y, Texel v) {
    uint8_t* t = level.bytes.data() + y * level.rowPitch + x * 4;
    for (int c = 0; c < 4; ++c)
        t[c] = static_cast<uint8_t>(v[c]);
}

// 4 x 4: red ramps with x, green with y, over 0, 80, 160, 240.
ImageLevel Ramp4x4() {
    ImageLevel level = MakeLevel(PixelFormat::Rgba8, 4, 4);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            SetTexel(level, x, y, {int(x) * 80, int(y) * 80, 100, 255});
    return level;
}

// Red varies with x alone and green with y alone, so the two axes can be checked independently:
// texel (1, 0) must be high in red and low in green. Swapped axes would fail there, and the
// constant blue and alpha show that the weights add up to one.
TEST(Resample, ReductionOfARampByEachFilter) {
    struct Case {
        ResampleFilter filter;
        int low, high;  // the two output values along each ramp
    };
    const Case cases[] = {
        // Tent of radius 2 centred at 1.0 over texel centres 0.5..: weights 1/4, 3/4, 3/4, 1/4 at
        // texels -1 (clamped to 0), 0, 1, 2 -> texel 0: 1/2, texel 1: 3/8, texel 2: 1/8.
        // 0/2 + 80*3/8 + 160/8 = 50; mirrored: 240/2 + 160*3/8 + 80/8 = 190.
        {ResampleFilter::Triangle, 50, 190},
        // Box: means of pairs.
        {ResampleFilter::Default, 40, 200},
        // Point: the texel under each output centre, at source 1.0 and 3.0 -> texels 1 and 3.
        {ResampleFilter::Point, 80, 240},
    };
    for (const Case& c : cases) {
        const ImageLevel out = ResampleRgba(Ramp4x4(), 2, 2, c.filter);
        ASSERT_EQ(out.width, 2u);
        ASSERT_EQ(out.height, 2u);
        EXPECT_EQ(TexelAt(out, 0, 0), (Texel{c.low, c.low, 100, 255})) << int(c.filter);
        EXPECT_EQ(TexelAt(out, 1, 0), (Texel{c.high, c.low, 100, 255})) << int(c.filter);
        EXPECT_EQ(TexelAt(out, 0, 1), (Texel{c.low, c.high, 100, 255})) << int(c.filter);
        EXPECT_EQ(TexelAt(out, 1, 1), (Texel{c.high, c.high, 100, 255})) << int(c.filter);
    }
}

TEST(Resample, NonIntegerAndEnlargingScales) {
    // Enlarging 2 -> 4 is bilinear with clamped edges: centres at 0.25, 0.75, 1.25, 1.75.
    ImageLevel pair = MakeLevel(PixelFormat::Rgba8, 2, 1);
    SetTexel(pair, 0, 0, {0, 0, 0, 0});
    SetTexel(pair, 1, 0, {200, 200, 200, 200});
    // Default averages a box when reducing but must match Triangle when enlarging, so both share
    // one set of expected values.
    for (ResampleFilter filter : {ResampleFilter::Triangle, ResampleFilter::Default}) {
        const ImageLevel wide = ResampleRgba(pair, 4, 1, filter);
        // The texel centres lie at 0.5 and 1.5. Output 1 is centred at 0.75, a quarter of the way
        // across, giving 50; output 2 at 1.25 gives 150. The outer two lie beyond the centres and
        // clamp to 0 and 200.
        const int expected[4] = {0, 50, 150, 200};
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(TexelAt(wide, x, 0)[0], expected[x]) << x;
    }
    // Box 3 -> 2: footprints [0, 1.5] and [1.5, 3]: (30 + 60/2) / 1.5 = 40, (60/2 + 90) / 1.5 = 80.
    ImageLevel three = MakeLevel(PixelFormat::Rgba8, 3, 1);
    // Red is 30, 60, 90; the middle texel is shared half and half by the two outputs.
    for (uint32_t x = 0; x < 3; ++x)
        SetTexel(three, x, 0, {30 * int(x + 1), 0, 0, 255});
    const ImageLevel two = ResampleRgba(three, 2, 1, ResampleFilter::Default);
    EXPECT_EQ(TexelAt(two, 0, 0)[0], 40);
    EXPECT_EQ(TexelAt(two, 1, 0)[0], 80);
    // A flat picture stays flat under every filter and scale.
    ImageLevel flat = MakeLevel(PixelFormat::Rgba8, 7, 5);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 7; ++x)
            SetTexel(flat, x, y, {17, 99, 201, 128});
    for (ResampleFilter filter :
         {ResampleFilter::Triangle, ResampleFilter::Default, ResampleFilter::Point}) {
        // 7x5 to 3x9 shrinks one axis and enlarges the other in one call. The comparison is exact,
        // so weights that summed to slightly less than one, or a rounding drift between passes,
        // would fail.
        const ImageLevel out = ResampleRgba(flat, 3, 9, filter);
        for (uint32_t y = 0; y < 9; ++y)
            for (uint32_t x = 0; x < 3; ++x)
                ASSERT_EQ(TexelAt(out, x, y), (Texel{17, 99, 201, 128}));
    }
}

TEST(MipChain, SizesHalveDownToOneByOne) {
    struct Case {
        uint32_t width, height, count;
    };
    // The longer side decides the count: 5x3 goes 5x3, 2x1, 1x1, and 1x7 goes through heights 7,
    // 3, 1. Odd sizes round down, and 16384 is 2 to the 14th, hence 15 levels.
    const Case cases[] = {{4096, 2048, 13}, {5, 3, 3}, {1, 7, 3}, {1, 1, 1}, {16384, 1, 15}};
    for (const Case& c : cases) {
        EXPECT_EQ(FullMipCount(c.width, c.height), c.count) << c.width << "x" << c.height;
        for (uint32_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(MipDimension(c.width, i), std::max(1u, c.width >> i));
        }
        // The last level is 1x1 on both axes, even when the short side got there many levels
        // earlier.
        EXPECT_EQ(MipDimension(c.width, c.count - 1), 1u);
        EXPECT_EQ(MipDimension(c.height, c.count - 1), 1u);
    }
    const std::vector<ImageLevel> chain =
        BuildMipChain(MakeLevel(PixelFormat::Rgba8, 5, 3), kFullMipChain, ResampleFilter::Triangle);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[1].width, 2u);
    EXPECT_EQ(chain[1].height, 1u);
    EXPECT_EQ(chain[2].width, 1u);
    // A smaller request cuts the chain short, while 99 is capped at the three levels that 4x4 has.
    EXPECT_EQ(BuildMipChain(Ramp4x4(), 2, ResampleFilter::Point).size(), 2u);
    EXPECT_EQ(BuildMipChain(Ramp4x4(), 99, ResampleFilter::Point).size(), 3u);
}

// Takes the level by value and moves it into the image. A caller passing a named level keeps its
// own copy and can use it again.
Image RgbaImage(ImageLevel level) {
    Image image;
    image.format = PixelFormat::Rgba8;
    image.levels.push_back(std::move(level));
    return image;
}

// A fixed seed gives the same bytes on each run. Random bytes are usable as content because any
// bit pattern is a decodable BC1 or BC3 block.
Image RandomBlocks(PixelFormat format, uint32_t width, uint32_t height, uint32_t levels,
                   uint32_t seed) {
    std::mt19937 random(seed);
    Image image;
    image.format = format;
    for (uint32_t i = 0; i < levels; ++i) {
        image.levels.push_back(MakeLevel(format, MipDimension(width, i), MipDimension(height, i)));
        for (uint8_t& b : image.levels.back().bytes)
            b = static_cast<uint8_t>(random());
    }
    return image;
}

TEST(ConvertImage, FullChainPassesThroughUntouched) {
    // Random blocks would not survive a decode and re-encode, so equality shows the fast path.
    const Image source = RandomBlocks(PixelFormat::Bc3, 4096, 2048, 13, 1);
    // Size and format equal the source's and mipLevels keeps its default. The 13 levels expected
    // below are the full chain of 4096x2048, so nothing needs to be rebuilt.
    TextureRequest request;
    request.width = 4096;
    request.height = 2048;
    request.format = PixelFormat::Bc3;
    request.imageFilter = request.mipFilter = ResampleFilter::Triangle;
    Image out;
    ASSERT_EQ(ConvertImage(source, request, out), ImageStatus::Ok);
    ASSERT_EQ(out.format, PixelFormat::Bc3);
    ASSERT_EQ(out.levels.size(), 13u);
    for (size_t i = 0; i < 13; ++i)
        ASSERT_EQ(out.levels[i].bytes, source.levels[i].bytes) << i;
    EXPECT_EQ(out.levels[12].width, 1u);
    // A 1x1 level still takes one whole 16-byte BC3 block.
    EXPECT_EQ(out.levels[12].rowPitch, 16u);
}

TEST(ConvertImage, MissingLevelsOrOtherSizeAreRebuilt) {
    const Image single = RandomBlocks(PixelFormat::Bc1, 16, 8, 1, 2);
    // Width and height stay unset, which keeps the source's 16x8. The format matches too, so the
    // missing levels alone force a rebuild: 16, 8, 4, 2, 1 make five.
    TextureRequest request;
    request.format = PixelFormat::Bc1;
    Image out;
    ASSERT_EQ(ConvertImage(single, request, out), ImageStatus::Ok);
    ASSERT_EQ(out.levels.size(), 5u);
    EXPECT_EQ(out.levels[4].width, 1u);
    EXPECT_EQ(out.levels[4].bytes.size(), 8u);

    // Only the width changes. The height still follows the source, so the result is 8x8 and not
    // scaled in proportion. out still holds five levels and must come back with one.
    request.width = 8;
    request.mipLevels = 1;
    ASSERT_EQ(ConvertImage(single, request, out), ImageStatus::Ok);
    ASSERT_EQ(out.levels.size(), 1u);
    EXPECT_EQ(out.levels[0].width, 8u);
    EXPECT_EQ(out.levels[0].height, 8u);
    EXPECT_EQ(out.levels[0].rowPitch, 16u);  // two BC1 blocks per row
}

TEST(ConvertImage, SourceChainIsConvertedLevelByLevel) {
    // Random levels are nothing like downsamples of each other, so a rebuilt chain would differ
    // from the file's own levels decoded.
    const Image source = RandomBlocks(PixelFormat::Bc1, 16, 8, 5, 4);
    TextureRequest request;
    request.format = PixelFormat::Bgra8;
    Image out;
    ASSERT_EQ(ConvertImage(source, request, out), ImageStatus::Ok);
    ASSERT_EQ(out.levels.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // The reference is the file's own level, decoded by itself. Bgra8 has red and blue
        // exchanged, so byte 0 of the output is compared with byte 2 of the reference and the
        // other way round, while alpha stays in place.
        const ImageLevel rgba = DecodeLevelToRgba(PixelFormat::Bc1, source.levels[i]);
        ASSERT_EQ(out.levels[i].width, rgba.width) << i;
        for (size_t t = 0; t < rgba.bytes.size(); t += 4) {
            ASSERT_EQ(out.levels[i].bytes[t], rgba.bytes[t + 2]) << "level " << i;
            ASSERT_EQ(out.levels[i].bytes[t + 2], rgba.bytes[t]) << "level " << i;
            ASSERT_EQ(out.levels[i].bytes[t + 3], rgba.bytes[t + 3]) << "level " << i;
        }
    }
}

TEST(ConvertImage, Bc1ToBc3KeepsTexels) {
    const Image source = RandomBlocks(PixelFormat::Bc1, 32, 16, 1, 3);
    TextureRequest request;
    request.format = PixelFormat::Bc3;
    request.mipLevels = 1;
    Image out;
    ASSERT_EQ(ConvertImage(source, request, out), ImageStatus::Ok);
    ASSERT_EQ(out.levels.size(), 1u);
    const ImageLevel before = DecodeLevelToRgba(PixelFormat::Bc1, source.levels[0]);
    const ImageLevel after = DecodeLevelToRgba(PixelFormat::Bc3, out.levels[0]);
    // Random blocks are half 3-colour ones, whose midpoints 4-colour blocks cannot hold exactly;
    // alpha must match texel for texel and colours on average.
    double error = 0;
    size_t opaque = 0;
    for (size_t i = 0; i < before.bytes.size(); i += 4) {
        ASSERT_EQ(after.bytes[i + 3], before.bytes[i + 3]) << "texel " << i / 4;
        // Where alpha is 0 the colour cannot be seen, so those texels are left out of the average.
        if (before.bytes[i + 3] == 0)
            continue;
        ++opaque;
        for (int c = 0; c < 3; ++c)
            error += std::abs(after.bytes[i + c] - before.bytes[i + c]);
    }
    // The error is summed over three channels of the opaque texels, hence the division by opaque *
    // 3. The limit is a mean per channel; single texels may be further off.
    EXPECT_LT(error / (opaque * 3), 12.0);
}

TEST(ConvertImage, Bgra8OutputAndOddBlockEdges) {
    // 6 x 5: the right and bottom blocks hang over the edge.
    ImageLevel level = MakeLevel(PixelFormat::Rgba8, 6, 5);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            SetTexel(level, x, y, {200, 100, 50, 255});
    // The last block covers x 4 to 7 and y 4 to 7, but just (4, 4) and (5, 4) lie inside the
    // picture. This odd texel therefore depends on how the overhang is filled in.
    SetTexel(level, 5, 4, {10, 20, 30, 255});
    TextureRequest request;
    request.format = PixelFormat::Bgra8;
    Image out;
    ASSERT_EQ(ConvertImage(RgbaImage(level), request, out), ImageStatus::Ok);
    // 6x5, 3x2 and 1x1.
    ASSERT_EQ(out.levels.size(), 3u);
    EXPECT_EQ(out.levels[0].rowPitch, 24u);
    EXPECT_EQ(TexelAt(out.levels[0], 0, 0), (Texel{50, 100, 200, 255}));
    EXPECT_EQ(TexelAt(out.levels[0], 5, 4), (Texel{30, 20, 10, 255}));

    request.format = PixelFormat::Bc3;
    ASSERT_EQ(ConvertImage(RgbaImage(level), request, out), ImageStatus::Ok);
    ASSERT_EQ(out.levels[0].bytes.size(), 4u * 16u);  // 2 x 2 blocks
    const ImageLevel decoded = DecodeLevelToRgba(PixelFormat::Bc3, out.levels[0]);
    // Block compression is lossy, so both values get a tolerance. corner shares its block with a
    // very different colour, while inside lies in a block of one flat colour.
    const Texel corner = TexelAt(decoded, 5, 4), inside = TexelAt(decoded, 1, 1);
    EXPECT_LE(std::abs(corner[0] - 10), 12);
    EXPECT_LE(std::abs(inside[0] - 200), 12);
}

TEST(ConvertImage, RefusesMalformedSourcesAndRequests) {
    TextureRequest request;
    Image out;
    EXPECT_EQ(ConvertImage(Image{}, request, out), ImageStatus::Invalid);
    Image shortBytes = RandomBlocks(PixelFormat::Bc1, 8, 8, 1, 4);
    // Leaves 31 of the 32 bytes that four BC1 blocks need, so the buffer no longer matches the
    // dimensions.
    shortBytes.levels[0].bytes.pop_back();
    EXPECT_EQ(ConvertImage(shortBytes, request, out), ImageStatus::Invalid);
    // One past the limit. The source here is a good picture, so the status must come from the
    // request, and it is Unsupported rather than Invalid.
    request.width = kMaxImageDimension + 1;
    EXPECT_EQ(ConvertImage(RgbaImage(Ramp4x4()), request, out), ImageStatus::Unsupported);
    EXPECT_TRUE(out.levels.empty());
}

TEST(LoadTextureImage, FromFilesEndToEnd) {
    // A paletted BMP expanded to A8R8G8B8 with a triangle-filtered chain.
    PalettedPicture picture;
    picture.width = picture.height = 8;
    picture.palette = {{{255, 0, 0}}, {{0, 0, 255}}};
    // Index 0 throughout makes the picture solid red. Filtering cannot change it, so the 1x1 level
    // must be exactly red, which Bgra8 stores as 0, 0, 255, 255.
    picture.indices.assign(64, 0);
    std::vector<uint8_t> bmp;
    ASSERT_EQ(WriteBmp8(picture, bmp), ImageStatus::Ok);
    TextureRequest request;
    request.format = PixelFormat::Bgra8;
    request.mipFilter = ResampleFilter::Triangle;
    Image out;
    ASSERT_EQ(LoadTextureImage(bmp.data(), bmp.size(), request, out), ImageStatus::Ok);
    ASSERT_EQ(out.levels.size(), 4u);
    EXPECT_EQ(TexelAt(out.levels[3], 0, 0), (Texel{0, 0, 255, 255}));

    // A DDS written by the writer comes back through the pass-through.
    const Image blocks = RandomBlocks(PixelFormat::Bc1, 8, 8, 4, 5);
    std::vector<uint8_t> dds;
    ASSERT_EQ(WriteDds(blocks, dds), ImageStatus::Ok);
    // The request is reused with its triangle mip filter still set. The full chain is already in
    // the file, so that filter must have no effect.
    request.format = PixelFormat::Bc1;
    ASSERT_EQ(LoadTextureImage(dds.data(), dds.size(), request, out), ImageStatus::Ok);
    ASSERT_EQ(out.levels.size(), 4u);
    // Random bytes would not come out of filtering and re-encoding the level above, so equality
    // shows that the stored level was kept.
    EXPECT_EQ(out.levels[3].bytes, blocks.levels[3].bytes);

    const uint8_t png[] = {0x89, 'P', 'N', 'G'};
    // The signature belongs to none of the readers, so it is Unsupported even though four bytes
    // are far too few for an image.
    EXPECT_EQ(LoadTextureImage(png, sizeof png, request, out), ImageStatus::Unsupported);
    // Ten bytes still hold the "DDS " signature, so the file is recognised and then found too
    // short.
    EXPECT_EQ(LoadTextureImage(dds.data(), 10, request, out), ImageStatus::Truncated);
    // With no data, the length has to be tested before the pointer is read.
    EXPECT_EQ(LoadTextureImage(nullptr, 0, request, out), ImageStatus::Truncated);
    // out held the DDS chain when the failing calls began, so a refused load clears the earlier
    // result.
    EXPECT_TRUE(out.levels.empty());
}

}  // namespace
}  // namespace gfx
