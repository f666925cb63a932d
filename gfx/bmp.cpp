/*
 * Turns BMP bytes into one top-down RGBA level and builds 8-bit and 24-bit files from pictures in
 * memory. On reading, ParseHeaders checks the fields against the file size and fills a BmpLayout
 * with offsets; ReadBmp then walks the rows by those offsets and has only the palette indices left
 * to check. Both writers validate their input, let StartBmp allocate the zeroed file and fill in
 * its headers, then store the rows in reverse order. StoredRowBytes supplies the row stride in
 * both directions, so reader and writers agree on the padding.
 */
#include "gfx/bmp.h"

#include <cstring>

namespace gfx {
namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kCompressionNone = 0;

// Joins the bytes lowest first, so the host's byte order and the alignment of p do not matter.
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t ReadU32(const uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void WriteU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bytes of one stored row: bits rounded up to a whole 32-bit word.
uint64_t StoredRowBytes(uint32_t width, uint32_t bitsPerTexel) {
    // A 24-bit row of 3 texels needs 72 bits: (72 + 31) / 32 = 3 words, so 12 bytes for 9 bytes of
    // colour. The 64-bit product cannot wrap for any 32-bit width.
    return (static_cast<uint64_t>(width) * bitsPerTexel + 31) / 32 * 4;
}

// Offsets count from the start of the file. The values may be used only after ParseHeaders has
// returned Ok, since it fills them in before its last checks.
struct BmpLayout {
    uint32_t width, height, bitsPerTexel;
    bool topDown;
    uint64_t paletteOffset, paletteEntries, texelOffset, rowBytes;
};

ImageStatus ParseHeaders(const uint8_t* data, size_t size, BmpLayout& layout) {
    // With fewer than two bytes the signature cannot be judged, so this is Truncated; a wrong
    // signature is Invalid.
    if (size < 2)
        return ImageStatus::Truncated;
    if (!IsBmpFile(data, size))
        return ImageStatus::Invalid;
    if (size < kFileHeaderBytes + 4)
        return ImageStatus::Truncated;
    const uint32_t infoBytes = ReadU32(data + kFileHeaderBytes);
    if (infoBytes == kCoreHeaderBytes)
        return ImageStatus::Unsupported;
    if (infoBytes < kInfoHeaderBytes)
        return ImageStatus::Invalid;
    // Only the first 40 bytes of the info header are read, so a longer one needs no more than this
    // before the fixed-offset reads below.
    if (size < kFileHeaderBytes + kInfoHeaderBytes)
        return ImageStatus::Truncated;

    const uint8_t* info = data + kFileHeaderBytes;
    const int32_t width = static_cast<int32_t>(ReadU32(info + 4));
    const int32_t height = static_cast<int32_t>(ReadU32(info + 8));
    const uint16_t planes = ReadU16(info + 12);
    layout.bitsPerTexel = ReadU16(info + 14);
    const uint32_t compression = ReadU32(info + 16);
    const uint32_t coloursUsed = ReadU32(info + 32);

    // A negative height is legal and means top-down rows, but INT32_MIN has no positive 32-bit
    // counterpart and is refused together with zero.
    if (planes != 1 || width <= 0 || height == 0 || height == INT32_MIN)
        return ImageStatus::Invalid;
    if (compression != kCompressionNone)
        return ImageStatus::Unsupported;
    if (layout.bitsPerTexel != 8 && layout.bitsPerTexel != 24)
        return ImageStatus::Unsupported;
    layout.width = static_cast<uint32_t>(width);
    layout.topDown = height < 0;
    layout.height = layout.topDown ? static_cast<uint32_t>(-static_cast<int64_t>(height))
                                   : static_cast<uint32_t>(height);
    if (layout.width > kMaxImageDimension || layout.height > kMaxImageDimension)
        return ImageStatus::Unsupported;

    // Uses the size the file states, not 40, so a longer header is skipped whole: with 124 bytes
    // the palette starts at 138.
    layout.paletteOffset = kFileHeaderBytes + static_cast<uint64_t>(infoBytes);
    layout.paletteEntries = 0;
    if (layout.bitsPerTexel == 8) {
        if (coloursUsed > 256)
            return ImageStatus::Invalid;
        layout.paletteEntries = coloursUsed == 0 ? 256 : coloursUsed;
    }
    layout.texelOffset = ReadU32(data + 10);
    layout.rowBytes = StoredRowBytes(layout.width, layout.bitsPerTexel);
    // Texels may not overlap the headers or palette, though a gap is accepted. With a 40-byte
    // header and 256 entries the lowest legal offset is 14 + 40 + 1024 = 1078. Together with the
    // end check below, this also proves that the palette lies inside the file.
    if (layout.texelOffset < layout.paletteOffset + layout.paletteEntries * 4)
        return ImageStatus::Invalid;
    const uint64_t end = layout.texelOffset + layout.rowBytes * layout.height;
    if (end > size)
        return ImageStatus::Truncated;
    return ImageStatus::Ok;
}

}  // namespace

bool IsBmpFile(const uint8_t* data, size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

// The result is emptied first and filled only after the last texel, so a failure at any point
// leaves it empty.
ImageStatus ReadBmp(const uint8_t* data, size_t size, Image& out) {
    out = Image{};
    BmpLayout layout{};
    const ImageStatus status = ParseHeaders(data, size, layout);
    if (status != ImageStatus::Ok)
        return status;

    ImageLevel level = MakeLevel(PixelFormat::Rgba8, layout.width, layout.height);
    const uint8_t* palette = data + layout.paletteOffset;
    for (uint32_t y = 0; y < layout.height; ++y) {
        // Level rows run from the top: in a bottom-up file of height 4, y = 0 takes stored row 3.
        const uint32_t storedRow = layout.topDown ? y : layout.height - 1 - y;
        const uint8_t* src = data + layout.texelOffset + storedRow * layout.rowBytes;
        uint8_t* dst = level.bytes.data() + static_cast<size_t>(y) * level.rowPitch;
        for (uint32_t x = 0; x < layout.width; ++x, dst += 4) {
            const uint8_t* bgr = src + x * 3;
            if (layout.bitsPerTexel == 8) {
                // The header check covers only the palette's extent, so each index is tested
                // before it is used; with 16 entries, index 16 is already Invalid.
                if (src[x] >= layout.paletteEntries)
                    return ImageStatus::Invalid;
                bgr = palette + src[x] * 4;
            }
            dst[0] = bgr[2];
            dst[1] = bgr[1];
            dst[2] = bgr[0];
            dst[3] = 255;
        }
    }
    out.format = PixelFormat::Rgba8;
    out.levels.push_back(std::move(level));
    return ImageStatus::Ok;
}

namespace {

// Lays out the headers of a bottom-up file and returns where its texel rows start.
size_t StartBmp(uint32_t width, uint32_t height, uint16_t bitsPerTexel, uint32_t paletteEntries,
                std::vector<uint8_t>& file) {
    // Gives 54 for a 24-bit file without a palette and 1078 for 256 entries.
    const size_t texelOffset = kFileHeaderBytes + kInfoHeaderBytes + paletteEntries * 4u;
    const size_t imageBytes = static_cast<size_t>(StoredRowBytes(width, bitsPerTexel) * height);
    // The zero fill supplies the row padding, the reserved fields and the fourth byte of each
    // palette entry, none of which is written later.
    file.assign(texelOffset + imageBytes, 0);
    uint8_t* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    WriteU32(p + 2, static_cast<uint32_t>(file.size()));
    WriteU32(p + 10, static_cast<uint32_t>(texelOffset));
    uint8_t* info = p + kFileHeaderBytes;
    WriteU32(info, kInfoHeaderBytes);
    WriteU32(info + 4, width);
    // A positive height declares the bottom row first, so callers must store their rows flipped.
    WriteU32(info + 8, height);
    WriteU16(info + 12, 1);
    WriteU16(info + 14, bitsPerTexel);
    WriteU32(info + 16, kCompressionNone);
    WriteU32(info + 20, static_cast<uint32_t>(imageBytes));
    WriteU32(info + 24, 2835);  // 72 dots per inch, in dots per metre
    WriteU32(info + 28, 2835);
    WriteU32(info + 32, paletteEntries);
    return texelOffset;
}

// Applies the reader's own dimension limit, before StartBmp sizes its allocation from these
// values.
bool ValidSize(uint32_t width, uint32_t height) {
    return width > 0 && height > 0 && width <= kMaxImageDimension && height <= kMaxImageDimension;
}

}  // namespace

ImageStatus WriteBmp8(const PalettedPicture& picture, std::vector<uint8_t>& out) {
    out.clear();
    if (!ValidSize(picture.width, picture.height) || picture.palette.empty() ||
        picture.palette.size() > 256 ||
        picture.indices.size() != static_cast<uint64_t>(picture.width) * picture.height)
        return ImageStatus::Invalid;
    // ReadBmp refuses an index beyond the palette, so such a picture is turned away before a file
    // is built.
    for (uint8_t index : picture.indices)
        if (index >= picture.palette.size())
            return ImageStatus::Invalid;

    std::vector<uint8_t> file;
    const uint32_t entries = static_cast<uint32_t>(picture.palette.size());
    const size_t texels = StartBmp(picture.width, picture.height, 8, entries, file);
    uint8_t* palette = file.data() + kFileHeaderBytes + kInfoHeaderBytes;
    for (uint32_t i = 0; i < entries; ++i) {
        palette[i * 4 + 0] = picture.palette[i][2];
        palette[i * 4 + 1] = picture.palette[i][1];
        palette[i * 4 + 2] = picture.palette[i][0];
    }
    const size_t rowBytes = static_cast<size_t>(StoredRowBytes(picture.width, 8));
    // Copies width bytes per row and leaves the rest zero: a width of 5 has a stride of 8, hence 3
    // padding bytes.
    for (uint32_t y = 0; y < picture.height; ++y)
        std::memcpy(file.data() + texels + (picture.height - 1 - y) * rowBytes,
                    picture.indices.data() + static_cast<size_t>(y) * picture.width, picture.width);
    out = std::move(file);
    return ImageStatus::Ok;
}

ImageStatus WriteBmp24(const ImageLevel& rgba, std::vector<uint8_t>& out) {
    out.clear();
    // The pitch may be wider than the texels, but the buffer must then hold the full pitch for
    // every row, the last one included.
    if (!ValidSize(rgba.width, rgba.height) || rgba.rowPitch < rgba.width * 4u ||
        rgba.bytes.size() < static_cast<uint64_t>(rgba.rowPitch) * rgba.height)
        return ImageStatus::Invalid;
    std::vector<uint8_t> file;
    const size_t texels = StartBmp(rgba.width, rgba.height, 24, 0, file);
    const size_t rowBytes = static_cast<size_t>(StoredRowBytes(rgba.width, 24));
    for (uint32_t y = 0; y < rgba.height; ++y) {
        const uint8_t* src = rgba.bytes.data() + static_cast<size_t>(y) * rgba.rowPitch;
        uint8_t* dst = file.data() + texels + (rgba.height - 1 - y) * rowBytes;
        for (uint32_t x = 0; x < rgba.width; ++x, src += 4, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    out = std::move(file);
    return ImageStatus::Ok;
}

}  // namespace gfx
