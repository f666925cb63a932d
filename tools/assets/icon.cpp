/*
 * Turns the pictures handed back by a callback into the bytes of one icon file. MakeIconFile
 * checks each picture, encodes it as a DIB or, at 256 texels, as a PNG, and collects the encoded
 * images before writing anything, because the directory in front of them holds their sizes and
 * offsets. The encoders do no bounds checks of their own and rely on that size check having
 * passed. A failed check or encode gives an empty vector, not a partial file.
 */
#include "tools/assets/icon.h"

#include <cstddef>

#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace assets {
namespace {

constexpr uint32_t kDirectoryHeaderBytes = 6;
constexpr uint32_t kDirectoryEntryBytes = 16;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kPngSize = 256;

// Low byte first whatever the host's byte order. Bits above the low 16 are dropped: 0x12345 is
// written as 45 23.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

bool IsPictureOfSize(const gfx::ImageLevel& level, uint32_t size) {
    // Rows may be padded, so the pitch only has to be large enough. The product is taken in 64
    // bits so that a huge pitch cannot wrap round and pass.
    return level.width == size && level.height == size && level.rowPitch >= size * 4 &&
           level.bytes.size() >= static_cast<uint64_t>(level.rowPitch) * size;
}

const uint8_t* Texel(const gfx::ImageLevel& level, uint32_t x, uint32_t y) {
    return level.bytes.data() + static_cast<size_t>(y) * level.rowPitch + x * 4;
}

// A 32-bit DIB with its AND mask, both bottom-up.
std::vector<uint8_t> EncodeDib(const gfx::ImageLevel& rgba) {
    const uint32_t size = rgba.width;
    // One bit per texel, rounded up to whole 32-bit words: 48 texels give 79 / 32 = 2 words, 8
    // bytes, of which 6 carry bits.
    const uint32_t maskPitch = (size + 31) / 32 * 4;
    const uint32_t colourBytes = size * size * 4;
    const uint32_t maskBytes = maskPitch * size;
    std::vector<uint8_t> out;
    out.reserve(kInfoHeaderBytes + colourBytes + maskBytes);
    PutU32(out, kInfoHeaderBytes);
    PutU32(out, size);
    PutU32(out, size * 2);  // the colour rows and the mask rows
    PutU16(out, 1);         // planes
    PutU16(out, 32);        // bits per texel
    PutU32(out, 0);         // uncompressed
    PutU32(out, colourBytes + maskBytes);
    PutU32(out, 0);  // horizontal and vertical resolution: not given
    PutU32(out, 0);
    PutU32(out, 0);  // colours used and important: none, no palette
    PutU32(out, 0);
    for (uint32_t row = 0; row < size; ++row) {
        const uint32_t y = size - 1 - row;
        for (uint32_t x = 0; x < size; ++x) {
            const uint8_t* t = Texel(rgba, x, y);
            out.insert(out.end(), {t[2], t[1], t[0], t[3]});
        }
    }
    for (uint32_t row = 0; row < size; ++row) {
        const uint32_t y = size - 1 - row;
        std::vector<uint8_t> bits(maskPitch, 0);
        for (uint32_t x = 0; x < size; ++x) {
            // The leftmost texel is the highest bit of its byte: x = 10 sets 0x80 >> 2 = 0x20 in
            // byte 1.
            if (Texel(rgba, x, y)[3] < 128)
                bits[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        out.insert(out.end(), bits.begin(), bits.end());
    }
    return out;
}

// Callback for stb_image_write; context is EncodePng's vector. Appending keeps the result right
// however many pieces the data comes in.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

std::vector<uint8_t> EncodePng(const gfx::ImageLevel& rgba) {
    std::vector<uint8_t> out;
    const int size = static_cast<int>(rgba.width);
    // Zero means failure; clearing drops anything already appended, so the caller can take empty
    // as the error sign.
    if (stbi_write_png_to_func(AppendBytes, &out, size, size, 4, rgba.bytes.data(),
                               static_cast<int>(rgba.rowPitch)) == 0)
        out.clear();
    return out;
}

}  // namespace

std::vector<uint8_t> MakeIconFile(const std::function<gfx::ImageLevel(uint32_t size)>& render) {
    constexpr uint32_t kCount = sizeof(kIconSizes) / sizeof(kIconSizes[0]);
    std::vector<std::vector<uint8_t>> images;
    for (uint32_t size : kIconSizes) {
        const gfx::ImageLevel picture = render(size);
        if (!IsPictureOfSize(picture, size))
            return {};
        images.push_back(size == kPngSize ? EncodePng(picture) : EncodeDib(picture));
        if (images.back().empty())
            return {};
    }

    std::vector<uint8_t> out;
    PutU16(out, 0);  // reserved
    PutU16(out, 1);  // an icon, not a cursor
    PutU16(out, kCount);
    uint32_t offset = kDirectoryHeaderBytes + kDirectoryEntryBytes * kCount;
    for (uint32_t i = 0; i < kCount; ++i) {
        const uint8_t side = kIconSizes[i] >= 256 ? 0 : static_cast<uint8_t>(kIconSizes[i]);
        out.push_back(side);
        out.push_back(side);
        out.push_back(0);  // colour count: not paletted
        out.push_back(0);  // reserved
        PutU16(out, 1);    // planes
        PutU16(out, 32);   // bits per texel
        PutU32(out, static_cast<uint32_t>(images[i].size()));
        PutU32(out, offset);
        // The first image starts at 6 + 4 * 16 = 70; the 16-texel DIB takes 40 + 1024 + 64 = 1128
        // bytes, so the second starts at 1198.
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const std::vector<uint8_t>& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

}  // namespace assets
