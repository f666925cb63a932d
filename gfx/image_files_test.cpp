// DDS, BMP and JPEG readers and writers on hand-built files.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/bmp.h"
#include "gfx/dds.h"
#include "gfx/jpeg.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace gfx {
namespace {

using Bytes = std::vector<uint8_t>;
using Texel = std::array<int, 4>;

// Low byte first, as DDS and BMP both store their numbers. The casts drop whatever lies above bit
// 15.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, so 0x12345678 goes out as 78 56 34 12.
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Overwrites four bytes in place, low byte first, where Put32 appends. Indexing is unchecked, so b
// must already hold at least at + 4 bytes.
void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Rows are found through rowPitch, and a texel is taken to be 4 bytes, so this suits Rgba8 and
// Bgra8 levels but not block-compressed ones. Channels come back in stored order. They are widened
// to int so that tests can subtract them and failures print numbers. Coordinates are not checked
// against the level.
Texel TexelAt(const ImageLevel& level, uint32_t x, uint32_t y) {
    const uint8_t* t = level.bytes.data() + y * level.rowPitch + x * 4;
    return {t[0], t[1], t[2], t[3]};
}

// ---------------------------------------------------------------------------------------------
// DDS

Image PatternImage(PixelFormat format, uint32_t width, uint32_t height, uint32_t levels) {
    Image image;
    image.format = format;
    // The counter wraps modulo 256 and runs on from one level to the next. Bytes go 8, 15, 22 and
    // so on, and since 7 is odd a value returns only after 256 bytes. A 16x4 BC1 level takes 32
    // bytes, so the level after it starts at 232 rather than 8, and levels stored in the wrong
    // order would show.
    uint8_t value = 1;
    for (uint32_t i = 0; i < levels; ++i) {
        // MakeLevel sizes the byte buffer for the format, so the loop below fills whole blocks
        // even where the level is smaller than 4x4.
        image.levels.push_back(MakeLevel(format, MipDimension(width, i), MipDimension(height, i)));
        for (uint8_t& b : image.levels.back().bytes)
            b = value += 7;
    }
    return image;
}

TEST(Dds, WriterAndReaderRoundTrip) {
    for (PixelFormat format : {PixelFormat::Bc1, PixelFormat::Bc3}) {
        // The longer side sets the count: 16 halves to 1 in five levels, while the height reaches
        // 1 at the third and stays there.
        const Image source = PatternImage(format, 16, 4, FullMipCount(16, 4));
        Bytes file;
        // Fatal on failure, because the comparisons below read fixed offsets of the file.
        ASSERT_EQ(WriteDds(source, file), ImageStatus::Ok);
        ASSERT_EQ(std::memcmp(file.data(), "DDS ", 4), 0);
        // The four-character code sits at 84: 4 bytes of magic, 72 bytes of header before the
        // pixel format, then that structure's own size and flags.
        EXPECT_EQ(std::memcmp(file.data() + 84, format == PixelFormat::Bc1 ? "DXT1" : "DXT5", 4),
                  0);

        Image read;
        ASSERT_EQ(ReadDds(file.data(), file.size(), read), ImageStatus::Ok);
        ASSERT_EQ(read.format, format);
        ASSERT_EQ(read.levels.size(), 5u);  // 16x4, 8x2, 4x1, 2x1, 1x1
        for (size_t i = 0; i < read.levels.size(); ++i) {
            EXPECT_EQ(read.levels[i].width, source.levels[i].width);
            EXPECT_EQ(read.levels[i].height, source.levels[i].height);
            EXPECT_EQ(read.levels[i].bytes, source.levels[i].bytes) << "level " << i;
        }
        // Every level at least one block: 4x1 and smaller take one block each.
        EXPECT_EQ(read.levels[2].rowPitch, format == PixelFormat::Bc1 ? 8u : 16u);
    }
}

// Older writers may leave the count at zero, so zero has to read the same as one: a file with the
// top level alone.
TEST(Dds, MipCountZeroOrOneMeansOneLevel) {
    const Image source = PatternImage(PixelFormat::Bc1, 8, 8, 1);
    Bytes file;
    ASSERT_EQ(WriteDds(source, file), ImageStatus::Ok);
    for (uint32_t count : {0u, 1u}) {
        // Offset 28 is the mip count field: 4 bytes of magic, then six 32-bit header fields before
        // it. The same file is patched twice, which works because both rounds write the same four
        // bytes.
        Set32(file, 28, count);
        Image read;
        ASSERT_EQ(ReadDds(file.data(), file.size(), read), ImageStatus::Ok);
        EXPECT_EQ(read.levels.size(), 1u);
    }
}

// Each case damages a fresh copy of one good file in a single respect, by overwriting a field,
// shortening the file or both, so the status can be traced to that damage.
TEST(Dds, HostileHeadersGiveDistinctErrors) {
    Bytes good;
    // The chain takes 64 + 16 + 16 + 16 = 112 bytes after the header: four 16-byte blocks for 8x8,
    // then one block for each of 4x4, 2x2 and 1x1.
    ASSERT_EQ(WriteDds(PatternImage(PixelFormat::Bc3, 8, 8, 4), good), ImageStatus::Ok);
    struct Case {
        const char* name;
        size_t at;  // offset of a 32-bit field to overwrite, or SIZE_MAX for none
        uint32_t value;
        size_t keep;  // bytes of the file kept
        ImageStatus expected;
    };
    const size_t all = good.size();
    // The rows separate three answers: data that ends too early, fields that contradict the
    // format, and well-formed files of a kind the reader does not take. The "chain claims more"
    // row keeps the header and the 64 bytes of level 0 while the count says 4, so checking the
    // first level's size is not enough. Five levels are Invalid because 8x8 has four. The
    // four-character codes are little-endian: 0x33545844 is stored as "DXT3".
    const Case cases[] = {
        {"empty", SIZE_MAX, 0, 0, ImageStatus::Truncated},
        {"header cut", SIZE_MAX, 0, 100, ImageStatus::Truncated},
        {"last level cut", SIZE_MAX, 0, all - 1, ImageStatus::Truncated},
        {"chain claims more than data", 28, 4, kDdsHeaderBytes + 64, ImageStatus::Truncated},
        {"bad magic", 0, 0x20534444 + 1, all, ImageStatus::Invalid},
        {"header size", 4, 120, all, ImageStatus::Invalid},
        {"pixel format size", 76, 24, all, ImageStatus::Invalid},
        {"zero width", 16, 0, all, ImageStatus::Invalid},
        {"more levels than a chain", 28, 5, all, ImageStatus::Invalid},
        {"huge width", 16, 0x80000000u, all, ImageStatus::Unsupported},
        {"DX10 header", 84, 0x30315844, all, ImageStatus::Unsupported},
        {"DXT3", 84, 0x33545844, all, ImageStatus::Unsupported},
        {"uncompressed", 80, 0x40, all, ImageStatus::Unsupported},
        {"cube map", 112, 0x200, all, ImageStatus::Unsupported},
    };
    for (const Case& c : cases) {
        // The patch goes into the full-length copy and the cut comes after it, so Set32 has its
        // four bytes whatever keep says. SIZE_MAX must skip the patch, as it would index far
        // outside the buffer.
        Bytes file = good;
        if (c.at != SIZE_MAX)
            Set32(file, c.at, c.value);
        file.resize(c.keep);
        Image read;
        // One level is planted beforehand so that the emptiness check below proves the reader
        // clears its output on failure. With a fresh Image it would pass even if the reader left
        // the output alone.
        read.levels.resize(1);
        // Non-fatal checks that carry the case name, so one failing row does not hide the rows
        // after it.
        EXPECT_EQ(ReadDds(file.data(), file.size(), read), c.expected) << c.name;
        EXPECT_TRUE(read.levels.empty()) << c.name;
    }
}

// Covers a format the writer has no encoding for, a chain whose sizes do not halve, and an image
// with no levels.
TEST(Dds, WriterRefusesWhatItCannotStore) {
    Bytes file;
    EXPECT_EQ(WriteDds(PatternImage(PixelFormat::Bgra8, 4, 4, 1), file), ImageStatus::Unsupported);
    Image broken = PatternImage(PixelFormat::Bc1, 8, 8, 2);
    // Level 1 of an 8x8 image must be 4x4. A width of 3 still fills one block, so the byte count
    // remains right and the dimension alone gives the error away.
    broken.levels[1].width = 3;
    EXPECT_EQ(WriteDds(broken, file), ImageStatus::Invalid);
    EXPECT_EQ(WriteDds(Image{PixelFormat::Bc1, {}}, file), ImageStatus::Invalid);
    // The buffer started empty and went through three refused writes, so this shows that none of
    // them left a partial file behind.
    EXPECT_TRUE(file.empty());
}

// ---------------------------------------------------------------------------------------------
// BMP

struct BmpLayout {
    // Signed, because a negative height marks rows stored top to bottom.
    int32_t width = 0, height = 0;
    uint16_t bits = 0;
    uint32_t compression = 0;
    // Size claimed by the info header, which BuildBmp also gives it in the file. The field is free
    // to hold sizes the reader should refuse, such as 12 or 20.
    uint32_t infoSize = 40;
    // Written as it stands and not tied to palette.size(), so a test can claim 300 entries while
    // supplying three.
    uint32_t coloursUsed = 0;
    std::vector<std::array<uint8_t, 4>> palette;  // B, G, R, x as stored
    Bytes texels;                                 // stored rows, padding included
};

// Writes the 14-byte file header, a 40-byte info header, the palette and the texels without
// checking that the fields agree, so broken files can be built as easily as good ones.
Bytes BuildBmp(const BmpLayout& s) {
    Bytes b = {'B', 'M'};
    Put32(b, 0);  // file size, filled in below
    Put32(b, 0);
    // For Paletted3x2 this is 14 + 40 + 3 * 4 = 66. It uses the real palette size, so a false
    // coloursUsed does not move the texels.
    const uint32_t texelOffset = 14 + s.infoSize + static_cast<uint32_t>(s.palette.size()) * 4;
    Put32(b, texelOffset);
    Put32(b, s.infoSize);
    Put32(b, static_cast<uint32_t>(s.width));
    // The cast keeps the two's complement bits, so -2 is stored as 0xFFFFFFFE and reads back as
    // -2.
    Put32(b, static_cast<uint32_t>(s.height));
    Put16(b, 1);
    Put16(b, s.bits);
    Put32(b, s.compression);
    Put32(b, static_cast<uint32_t>(s.texels.size()));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, s.coloursUsed);
    Put32(b, 0);
    // By now 54 bytes are written. Sizes 108 and 124 grow the header with zeros, while 20 and 12
    // cut off fields already written, so that the palette still starts right after a header of the
    // claimed size.
    b.resize(14 + s.infoSize, 0);  // V4/V5 fields left zero
    for (const auto& entry : s.palette)
        b.insert(b.end(), entry.begin(), entry.end());
    b.insert(b.end(), s.texels.begin(), s.texels.end());
    // Patched last, since the total is known only once palette and texels are in: 74 bytes for the
    // plain Paletted3x2.
    Set32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}

// 3 x 2, 8-bit, bottom-up, three palette entries: each stored row is 3 indices + 1 padding byte.
BmpLayout Paletted3x2() {
    BmpLayout s;
    s.width = 3;
    s.height = 2;
    s.bits = 8;
    s.coloursUsed = 3;
    s.palette = {{{0, 0, 255, 0}}, {{0, 255, 0, 0}}, {{255, 0, 0, 0}}};  // red, green, blue
    // The padding is 0xEE rather than zero on purpose of detection: taken as an index it would be
    // 238, far beyond three entries, so a reader that forgot the padding could not get a plausible
    // picture.
    s.texels = {2, 1, 0, 0xEE,   // bottom row: blue, green, red
                0, 0, 1, 0xEE};  // top row: red, red, green
    return s;
}

TEST(Bmp, ReadsPalettedBottomUpWithPadding) {
    // The larger headers push the palette and texels back: the texels start at 66, 134 and 150. A
    // reader that assumed a 40-byte header would take its palette from the wrong place.
    for (uint32_t infoSize : {40u, 108u, 124u}) {
        BmpLayout layout = Paletted3x2();
        layout.infoSize = infoSize;
        const Bytes file = BuildBmp(layout);
        Image image;
        ASSERT_EQ(ReadBmp(file.data(), file.size(), image), ImageStatus::Ok) << infoSize;
        ASSERT_EQ(image.format, PixelFormat::Rgba8);
        const ImageLevel& l = image.levels.at(0);
        ASSERT_EQ(l.width, 3u);
        ASSERT_EQ(l.height, 2u);
        // Row 0 must come from the second stored row. The left column is red above blue, so a
        // missed flip would show here and at (0, 1).
        EXPECT_EQ(TexelAt(l, 0, 0), (Texel{255, 0, 0, 255}));
        EXPECT_EQ(TexelAt(l, 2, 0), (Texel{0, 255, 0, 255}));
        EXPECT_EQ(TexelAt(l, 0, 1), (Texel{0, 0, 255, 255}));
        EXPECT_EQ(TexelAt(l, 2, 1), (Texel{255, 0, 0, 255}));
    }
}

TEST(Bmp, Reads24BitTopDownWithPadding) {
    BmpLayout s;
    s.width = 2;
    // Negative height means top-down, so no flip takes place and the result has two rows.
    s.height = -2;
    s.bits = 24;
    // Rows of 6 bytes padded to 8; B, G, R order; first stored row is the top.
    s.texels = {10, 20, 30, 40, 50, 60, 0, 0,  //
                70, 80, 90, 1,  2,  3,  0, 0};
    const Bytes file = BuildBmp(s);
    Image image;
    ASSERT_EQ(ReadBmp(file.data(), file.size(), image), ImageStatus::Ok);
    const ImageLevel& l = image.levels.at(0);
    // Stored 10, 20, 30 is blue, green, red and must come back as 30, 20, 10 with opaque alpha. If
    // the padding were skipped over, texel (0, 1) would be read from bytes 0, 0, 70 instead of 70,
    // 80, 90.
    EXPECT_EQ(TexelAt(l, 0, 0), (Texel{30, 20, 10, 255}));
    EXPECT_EQ(TexelAt(l, 1, 0), (Texel{60, 50, 40, 255}));
    EXPECT_EQ(TexelAt(l, 0, 1), (Texel{90, 80, 70, 255}));
    EXPECT_EQ(TexelAt(l, 1, 1), (Texel{3, 2, 1, 255}));
}

TEST(Bmp, HostileFilesGiveDistinctErrors) {
    struct Case {
        const char* name;
        BmpLayout layout;
        size_t cut;  // bytes removed from the end
        ImageStatus expected;
    };
    // Each case owns its layout by value. The working layout s is reset to Paletted3x2 before each
    // change, so that one defect does not carry over into the next case.
    std::vector<Case> cases;
    // The byte removed is the last row's padding. The picture's indices are still complete, yet
    // the file counts as truncated, so rows are measured with their padding.
    cases.push_back({"texels cut", Paletted3x2(), 1, ImageStatus::Truncated});
    BmpLayout s = Paletted3x2();
    // Leaves exactly 20 bytes: the whole file header and the first 6 bytes of the info header.
    cases.push_back({"headers cut", s, BuildBmp(s).size() - 20, ImageStatus::Truncated});
    s = Paletted3x2();
    // Valid indices are 0 to 2, so 3 is the first one past the palette.
    s.texels[0] = 3;
    cases.push_back({"index beyond palette", s, 0, ImageStatus::Invalid});
    s = Paletted3x2();
    // An 8-bit index can reach 256 entries. The claimed 300 would also need 1200 bytes, more than
    // the file has, so the answer Invalid rather than Truncated requires the limit to be tested
    // before the data length.
    s.coloursUsed = 300;
    cases.push_back({"palette over 256", s, 0, ImageStatus::Invalid});
    s = Paletted3x2();
    s.width = 0;
    cases.push_back({"zero width", s, 0, ImageStatus::Invalid});
    s = Paletted3x2();
    // A 20-byte header is Invalid, whereas the 12-byte core header below is a real but unsupported
    // kind. The two must not fall into one check for "less than 40".
    s.infoSize = 20;
    cases.push_back({"short info header", s, 0, ImageStatus::Invalid});
    s = Paletted3x2();
    s.compression = 1;
    cases.push_back({"RLE8", s, 0, ImageStatus::Unsupported});
    s = Paletted3x2();
    s.bits = 16;
    cases.push_back({"16-bit", s, 0, ImageStatus::Unsupported});
    s = Paletted3x2();
    s.infoSize = 12;
    cases.push_back({"core header", s, 0, ImageStatus::Unsupported});
    s = Paletted3x2();
    // The magnitude counts, not the sign. The file holds just 8 bytes of texels, so Unsupported
    // also requires the size limit to come before the check for missing data.
    s.height = -20000;
    cases.push_back({"too tall", s, 0, ImageStatus::Unsupported});
    s = Paletted3x2();
    // The largest int32_t. Rounding this row up to a multiple of 4 bytes would overflow in 32-bit
    // signed arithmetic, and the expected answer again comes from the size limit.
    s.width = 0x7FFFFFFF;
    cases.push_back({"huge width", s, 0, ImageStatus::Unsupported});
    for (const Case& c : cases) {
        Bytes file = BuildBmp(c.layout);
        file.resize(file.size() - c.cut);
        Image image;
        EXPECT_EQ(ReadBmp(file.data(), file.size(), image), c.expected) << c.name;
        EXPECT_TRUE(image.levels.empty()) << c.name;
    }
    // Four bytes are too few for a header, but the wrong signature decides: Invalid and not
    // Truncated.
    const Bytes notBmp = {'B', 'X', 0, 0};
    Image image;
    EXPECT_EQ(ReadBmp(notBmp.data(), notBmp.size(), image), ImageStatus::Invalid);
    // A palette that overlaps the texels: the texel offset points inside it.
    Bytes overlap = BuildBmp(Paletted3x2());
    // Offset 10 is the texel offset field. The palette covers bytes 54 to 65, and the new value 58
    // is the start of its second entry.
    Set32(overlap, 10, 14 + 40 + 4);
    EXPECT_EQ(ReadBmp(overlap.data(), overlap.size(), image), ImageStatus::Invalid);
}

TEST(Bmp, WritersRoundTripThroughReader) {
    PalettedPicture picture;
    picture.width = 5;  // rows padded from 5 to 8 bytes
    picture.height = 3;
    // Entries here are R, G, B, unlike the B, G, R, x of a file. The writer and the reader must
    // both reorder them, and the unequal channels reveal a swap.
    picture.palette = {{{255, 0, 0}}, {{0, 0, 255}}, {{12, 34, 56}}};
    // The width is not a multiple of 3, so rows begin with index 0, 2 and 1. No two rows are
    // alike, which makes a flipped or shifted row visible.
    for (uint32_t i = 0; i < 15; ++i)
        picture.indices.push_back(static_cast<uint8_t>(i % 3));
    Bytes file;
    ASSERT_EQ(WriteBmp8(picture, file), ImageStatus::Ok);
    Image image;
    ASSERT_EQ(ReadBmp(file.data(), file.size(), image), ImageStatus::Ok);
    for (uint32_t i = 0; i < 15; ++i) {
        const auto& rgb = picture.palette[picture.indices[i]];
        EXPECT_EQ(TexelAt(image.levels[0], i % 5, i / 5), (Texel{rgb[0], rgb[1], rgb[2], 255}))
            << i;
    }

    ImageLevel rgba = MakeLevel(PixelFormat::Rgba8, 3, 2);
    // The last byte is 23 * 11 = 253, so nothing wraps and no two bytes of the level are equal.
    for (size_t i = 0; i < rgba.bytes.size(); ++i)
        rgba.bytes[i] = static_cast<uint8_t>(i * 11);
    // file and image still hold the 8-bit picture. The writer has to replace the old contents, not
    // append to them, or the reader would find the first file again.
    ASSERT_EQ(WriteBmp24(rgba, file), ImageStatus::Ok);
    ASSERT_EQ(ReadBmp(file.data(), file.size(), image), ImageStatus::Ok);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x) {
            Texel expected = TexelAt(rgba, x, y);
            // 24-bit texels have no alpha, so the source's alpha is lost and the reader fills in
            // 255.
            expected[3] = 255;
            EXPECT_EQ(TexelAt(image.levels[0], x, y), expected);
        }

    // The palette has entries 0 to 2. The writer must check the indices itself rather than store a
    // file that the reader would refuse.
    picture.indices[4] = 3;
    EXPECT_EQ(WriteBmp8(picture, file), ImageStatus::Invalid);
}

// ---------------------------------------------------------------------------------------------
// JPEG

void AppendBytes(void* context, void* data, int size) {
    // stb hands over the file in pieces through repeated calls, so the data is appended. context
    // is the Bytes pointer that QuadrantJpeg passes in.
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A 32 x 32 picture of four flat quadrants.
Bytes QuadrantJpeg() {
    const uint8_t colours[4][3] = {{220, 30, 30}, {30, 200, 40}, {40, 40, 210}, {240, 240, 240}};
    std::vector<uint8_t> rgb(32 * 32 * 3);
    // The index is the quadrant in reading order: x = 20, y = 5 gives 0 * 2 + 1 = 1, green. The
    // edges at 16 fall on 8x8 block borders, so no block mixes two colours and coding loss stays
    // small.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            std::memcpy(&rgb[(y * 32 + x) * 3], colours[(y / 16) * 2 + x / 16], 3);
    Bytes jpeg;
    stbi_write_jpg_to_func(AppendBytes, &jpeg, 32, 32, 3, rgb.data(), 100);
    return jpeg;
}

TEST(Jpeg, DecodesBaselineWithinTolerance) {
    const Bytes jpeg = QuadrantJpeg();
    Image image;
    ASSERT_EQ(ReadJpeg(jpeg.data(), jpeg.size(), image), ImageStatus::Ok);
    const ImageLevel& l = image.levels.at(0);
    ASSERT_EQ(l.width, 32u);
    ASSERT_EQ(l.height, 32u);
    const Texel expected[4] = {
        {220, 30, 30, 255}, {30, 200, 40, 255}, {40, 40, 210, 255}, {240, 240, 240, 255}};
    for (int q = 0; q < 4; ++q) {
        // Samples the middle of a quadrant, such as (24, 8) for q = 1, eight texels from its
        // edges, so that chroma smoothing across a border cannot disturb the value. JPEG is lossy,
        // hence a tolerance instead of equality.
        const Texel t = TexelAt(l, (q % 2) * 16 + 8, (q / 2) * 16 + 8);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(t[c], expected[q][c], 8) << "quadrant " << q;
    }
}

// The same four quadrants as a progressive JPEG (10 scans, 4:2:0 chroma), made once with
// ImageMagick: convert ... -interlace JPEG -quality 95 -sampling-factor 2x2.
const uint8_t kProgressiveQuadrants[] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02,
    0x01, 0x01, 0x01, 0x02, 0x02, 0x02, 0x02, 0x02, 0x04, 0x03, 0x02, 0x02, 0x02, 0x02, 0x05, 0x04,
    0x04, 0x03, 0x04, 0x06, 0x05, 0x06, 0x06, 0x06, 0x05, 0x06, 0x06, 0x06, 0x07, 0x09, 0x08, 0x06,
    0x07, 0x09, 0x07, 0x06, 0x06, 0x08, 0x0B, 0x08, 0x09, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x06, 0x08,
    0x0B, 0x0C, 0x0B, 0x0A, 0x0C, 0x09, 0x0A, 0x0A, 0x0A, 0xFF, 0xDB, 0x00, 0x43, 0x01, 0x02, 0x02,
    0x02, 0x02, 0x02, 0x02, 0x05, 0x03, 0x03, 0x05, 0x0A, 0x07, 0x06, 0x07, 0x0A, 0x0A, 0x0A, 0x0A,
    0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A,
    0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A,
    0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0xFF, 0xC2,
    0x00, 0x11, 0x08, 0x00, 0x20, 0x00, 0x20, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11,
    0x01, 0xFF, 0xC4, 0x00, 0x17, 0x00, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x08, 0x09, 0xFF, 0xC4, 0x00, 0x18, 0x01, 0x00,
    0x03, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07,
    0x08, 0x09, 0x05, 0x06, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x10, 0x03, 0x10, 0x00,
    0x00, 0x01, 0x96, 0x81, 0xFB, 0x7D, 0x58, 0x1C, 0xCC, 0xB1, 0xCD, 0xE2, 0x88, 0x1D, 0x3A, 0xD4,
    0x15, 0x5D, 0xCF, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00,
    0x01, 0x05, 0x02, 0x07, 0xFF, 0xC4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x03,
    0x01, 0x01, 0x3F, 0x01, 0x1F, 0xFF, 0xC4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0xFF, 0xDA, 0x00, 0x08, 0x01,
    0x02, 0x01, 0x01, 0x3F, 0x01, 0x1F, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xFF, 0xDA, 0x00, 0x08,
    0x01, 0x01, 0x00, 0x06, 0x3F, 0x02, 0x07, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xFF, 0xDA, 0x00,
    0x08, 0x01, 0x01, 0x00, 0x01, 0x3F, 0x21, 0x07, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02,
    0x00, 0x03, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0xFF, 0xC4, 0x00, 0x14, 0x11, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0xFF,
    0xDA, 0x00, 0x08, 0x01, 0x03, 0x01, 0x01, 0x3F, 0x10, 0x1F, 0xFF, 0xC4, 0x00, 0x14, 0x11, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20,
    0xFF, 0xDA, 0x00, 0x08, 0x01, 0x02, 0x01, 0x01, 0x3F, 0x10, 0x1F, 0xFF, 0xC4, 0x00, 0x14, 0x10,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x40, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F, 0x10, 0x07, 0xFF, 0xD9,
};

TEST(Jpeg, DecodesProgressiveWithinTolerance) {
    Image image;
    ASSERT_EQ(ReadJpeg(kProgressiveQuadrants, sizeof kProgressiveQuadrants, image),
              ImageStatus::Ok);
    // A reference into image.levels. It must not be used after the second ReadJpeg below, which
    // empties that vector.
    const ImageLevel& l = image.levels.at(0);
    ASSERT_EQ(l.width, 32u);
    ASSERT_EQ(l.height, 32u);
    const Texel expected[4] = {
        {220, 30, 30, 255}, {30, 200, 40, 255}, {40, 40, 210, 255}, {240, 240, 240, 255}};
    for (int q = 0; q < 4; ++q) {
        // Same sample points and tolerance as for the baseline file, so both coding modes are held
        // to the same result.
        const Texel t = TexelAt(l, (q % 2) * 16 + 8, (q / 2) * 16 + 8);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(t[c], expected[q][c], 8) << "quadrant " << q;
    }
    // Cut after a few of its scans, the file is refused, not half-decoded.
    EXPECT_NE(ReadJpeg(kProgressiveQuadrants, 300, image), ImageStatus::Ok);
    // image held the fully decoded picture before the cut file was read, so this proves that the
    // failed read discarded it.
    EXPECT_TRUE(image.levels.empty());
}

TEST(Jpeg, BrokenFilesAreRefused) {
    const Bytes jpeg = QuadrantJpeg();
    Image image;
    // The length is passed by hand, so this relies on the encoded file being longer than 200
    // bytes.
    EXPECT_EQ(ReadJpeg(jpeg.data(), 200, image), ImageStatus::Truncated);
    // Start and end markers are in place with nonsense between them. Because the end marker is
    // there, the answer is Invalid and not Truncated.
    Bytes garbage = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3, 4, 0xFF, 0xD9};
    EXPECT_EQ(ReadJpeg(garbage.data(), garbage.size(), image), ImageStatus::Invalid);
    // Without the 0xFF the data no longer opens with the JPEG start marker.
    garbage[0] = 0;
    EXPECT_EQ(ReadJpeg(garbage.data(), garbage.size(), image), ImageStatus::Invalid);
    EXPECT_TRUE(image.levels.empty());
}

}  // namespace
}  // namespace gfx
