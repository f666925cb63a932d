/*
 * Reads and writes DDS files that hold a BC1 or BC3 mip chain. ParseHeader vets the header,
 * ViewDds checks that the whole chain fits and describes each level as a pointer into the caller's
 * bytes, and ReadDds copies those levels into an Image that owns them. WriteDds checks its levels
 * against the same MipDimension and LevelByteSize rules before it allocates. Both directions
 * therefore step through the file alike: largest level first, each starting where the one before
 * it ends.
 */
#include "gfx/dds.h"

#include <cstring>

namespace gfx {
namespace {

// Header field offsets, counted from the start of the file (after the 4-byte magic).
constexpr size_t kSizeField = 4;
constexpr size_t kFlagsField = 8;
constexpr size_t kHeightField = 12;
constexpr size_t kWidthField = 16;
constexpr size_t kLinearSizeField = 20;
constexpr size_t kMipCountField = 28;
constexpr size_t kPixelFormatSizeField = 76;
constexpr size_t kPixelFormatFlagsField = 80;
constexpr size_t kFourCcField = 84;
constexpr size_t kCapsField = 108;
constexpr size_t kCaps2Field = 112;

// The size a DDS header states for itself, which leaves out the 4-byte magic before it.
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;

constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPixelFormat = 0x1000,
                   kFlagMipCount = 0x20000, kFlagLinearSize = 0x80000;
constexpr uint32_t kPixelFormatFourCc = 0x4;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipmap = 0x400000;
constexpr uint32_t kCaps2CubeMap = 0x200, kCaps2Volume = 0x200000;

// The first character goes into the lowest byte, matching ReadU32, so codes compare in file order:
// 'D', 'D', 'S', ' ' gives 0x20534444. The inner casts keep a negative char from spreading its
// sign into the higher bytes.
constexpr uint32_t FourCc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}
constexpr uint32_t kMagic = FourCc('D', 'D', 'S', ' ');
constexpr uint32_t kFourCcDxt1 = FourCc('D', 'X', 'T', '1');
constexpr uint32_t kFourCcDxt5 = FourCc('D', 'X', 'T', '5');

uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct DdsHeader {
    PixelFormat format;
    uint32_t width, height, levels;
};

ImageStatus ParseHeader(const uint8_t* data, size_t size, DdsHeader& header) {
    // The length test comes first and short-circuits, so the magic is not read from fewer than
    // four bytes.
    if (size < 4 || ReadU32(data) != kMagic)
        return size < 4 ? ImageStatus::Truncated : ImageStatus::Invalid;
    // The fixed-offset reads below rely on this check and do not test the size again.
    if (size < kDdsHeaderBytes)
        return ImageStatus::Truncated;
    if (ReadU32(data + kSizeField) != kHeaderSize ||
        ReadU32(data + kPixelFormatSizeField) != kPixelFormatSize)
        return ImageStatus::Invalid;
    // Without this flag the code field does not name the format, so files of uncompressed texels
    // end here.
    if ((ReadU32(data + kPixelFormatFlagsField) & kPixelFormatFourCc) == 0)
        return ImageStatus::Unsupported;
    const uint32_t fourCc = ReadU32(data + kFourCcField);
    if (fourCc == kFourCcDxt1) {
        header.format = PixelFormat::Bc1;
    } else if (fourCc == kFourCcDxt5) {
        header.format = PixelFormat::Bc3;
    } else {
        return ImageStatus::Unsupported;  // DX10 extended headers included
    }
    // Cube maps and volumes hold more surfaces than the single mip chain described here, so they
    // are refused rather than read in part.
    if (ReadU32(data + kCaps2Field) & (kCaps2CubeMap | kCaps2Volume))
        return ImageStatus::Unsupported;
    header.width = ReadU32(data + kWidthField);
    header.height = ReadU32(data + kHeightField);
    if (header.width == 0 || header.height == 0)
        return ImageStatus::Invalid;
    if (header.width > kMaxImageDimension || header.height > kMaxImageDimension)
        return ImageStatus::Unsupported;
    // Writers disagree on whether the count needs its flag; 0 and 1 both mean one level.
    const uint32_t mipCount = ReadU32(data + kMipCountField);
    header.levels = mipCount == 0 ? 1 : mipCount;
    // Also bounds the loops and the reserve in ViewDds, which take the level count from here.
    if (header.levels > FullMipCount(header.width, header.height))
        return ImageStatus::Invalid;
    return ImageStatus::Ok;
}

}  // namespace

bool IsDdsFile(const uint8_t* data, size_t size) {
    return size >= 4 && ReadU32(data) == kMagic;
}

// The view borrows: its level pointers lead into data, so the caller must keep that buffer alive
// and unchanged while using it. On failure the view is left empty.
ImageStatus ViewDds(const uint8_t* data, size_t size, DdsView& out) {
    out = DdsView{};
    DdsHeader header{};
    const ImageStatus status = ParseHeader(data, size, header);
    if (status != ImageStatus::Ok)
        return status;

    // Check the whole chain fits before describing any of it.
    uint64_t total = 0;
    // Summed in 64 bits. An 8 x 8 BC1 chain takes 32 + 8 + 8 + 8 = 56 bytes, because levels
    // smaller than 4 x 4 still fill a whole block.
    for (uint32_t i = 0; i < header.levels; ++i)
        total += LevelByteSize(header.format, MipDimension(header.width, i),
                               MipDimension(header.height, i));
    // The subtraction cannot wrap, since ParseHeader has already refused anything shorter than the
    // header. Extra bytes after the chain are accepted.
    if (total > static_cast<uint64_t>(size - kDdsHeaderBytes))
        return ImageStatus::Truncated;

    DdsView view;
    view.format = header.format;
    view.levels.reserve(header.levels);
    const uint8_t* cursor = data + kDdsHeaderBytes;
    for (uint32_t i = 0; i < header.levels; ++i) {
        DdsLevelView level;
        level.width = MipDimension(header.width, i);
        level.height = MipDimension(header.height, i);
        level.rowPitch = RowPitch(header.format, level.width);
        level.bytes = cursor;
        // Must advance by the same formula as the sum above; otherwise the size check would no
        // longer cover the levels being described.
        cursor += LevelByteSize(header.format, level.width, level.height);
        view.levels.push_back(level);
    }
    out = std::move(view);
    return ImageStatus::Ok;
}

ImageStatus ReadDds(const uint8_t* data, size_t size, Image& out) {
    out = Image{};
    DdsView view;
    const ImageStatus status = ViewDds(data, size, view);
    if (status != ImageStatus::Ok)
        return status;
    Image image;
    image.format = view.format;
    image.levels.reserve(view.levels.size());
    for (const DdsLevelView& source : view.levels) {
        ImageLevel level = MakeLevel(view.format, source.width, source.height);
        // The length comes from the destination, so this relies on MakeLevel sizing a level by the
        // LevelByteSize rule that ViewDds checked against the file.
        std::memcpy(level.bytes.data(), source.bytes, level.bytes.size());
        image.levels.push_back(std::move(level));
    }
    out = std::move(image);
    return ImageStatus::Ok;
}

ImageStatus WriteDds(const Image& image, std::vector<uint8_t>& out) {
    out.clear();
    if (image.format != PixelFormat::Bc1 && image.format != PixelFormat::Bc3)
        return ImageStatus::Unsupported;
    const uint32_t width = image.Width(), height = image.Height();
    const uint32_t levels = static_cast<uint32_t>(image.levels.size());
    if (levels == 0 || width == 0 || height == 0 || width > kMaxImageDimension ||
        height > kMaxImageDimension || levels > FullMipCount(width, height))
        return ImageStatus::Invalid;
    uint64_t total = kDdsHeaderBytes;
    for (uint32_t i = 0; i < levels; ++i) {
        const ImageLevel& level = image.levels[i];
        // The file records only the top level's dimensions, and a reader derives every later
        // offset from them. One level of another size would shift all that follow, so each must
        // match exactly.
        if (level.width != MipDimension(width, i) || level.height != MipDimension(height, i) ||
            level.bytes.size() != LevelByteSize(image.format, level.width, level.height))
            return ImageStatus::Invalid;
        total += level.bytes.size();
    }

    // Fields not written below stay zero, including the second caps field, so ParseHeader sees
    // neither a cube map nor a volume.
    std::vector<uint8_t> file(static_cast<size_t>(total), 0);
    uint8_t* h = file.data();
    WriteU32(h, kMagic);
    WriteU32(h + kSizeField, kHeaderSize);
    uint32_t flags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat | kFlagLinearSize;
    uint32_t caps = kCapsTexture;
    // A single level sets no mip flags, though its count of 1 is still written below.
    if (levels > 1) {
        flags |= kFlagMipCount;
        caps |= kCapsComplex | kCapsMipmap;
    }
    WriteU32(h + kFlagsField, flags);
    WriteU32(h + kHeightField, height);
    WriteU32(h + kWidthField, width);
    // Covers the top level only, not the whole chain.
    WriteU32(h + kLinearSizeField, static_cast<uint32_t>(image.levels[0].bytes.size()));
    WriteU32(h + kMipCountField, levels);
    WriteU32(h + kPixelFormatSizeField, kPixelFormatSize);
    WriteU32(h + kPixelFormatFlagsField, kPixelFormatFourCc);
    // Two outcomes are enough, because other formats were turned away at the start.
    WriteU32(h + kFourCcField, image.format == PixelFormat::Bc1 ? kFourCcDxt1 : kFourCcDxt5);
    WriteU32(h + kCapsField, caps);
    uint8_t* cursor = h + kDdsHeaderBytes;
    // Copies the sizes that were added into total, so the cursor finishes exactly at the end of
    // the file.
    for (const ImageLevel& level : image.levels) {
        std::memcpy(cursor, level.bytes.data(), level.bytes.size());
        cursor += level.bytes.size();
    }
    out = std::move(file);
    return ImageStatus::Ok;
}

}  // namespace gfx
