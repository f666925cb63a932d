/*
 * Each encoder builds its file in a local byte vector, through gfx calls or stb_image_write's
 * callback, and empties it when a step reports failure, so a partial file is never returned.
 */
#include "tools/assets/encode.h"

#include "gfx/bmp.h"
#include "gfx/dds.h"
#include "tools/assets/palette.h"

// Kept static to this file, so other parts of the program may carry their own copy.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace assets {

namespace {

// stb_image_write may deliver a file in several pieces, so each goes after the last; context is
// the encoder's own out vector.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> EncodeDds(const gfx::ImageLevel& rgba, gfx::PixelFormat format,
                               uint32_t mipLevels) {
    gfx::Image source;
    source.format = gfx::PixelFormat::Rgba8;
    source.levels.push_back(rgba);
    gfx::TextureRequest request;
    request.format = format;
    request.mipLevels = mipLevels;
    request.imageFilter = gfx::ResampleFilter::Triangle;
    request.mipFilter = gfx::ResampleFilter::Triangle;
    gfx::Image converted;
    std::vector<uint8_t> out;
    // The || stops at a failed conversion, so WriteDds never gets an unfinished image.
    if (gfx::ConvertImage(source, request, converted) != gfx::ImageStatus::Ok ||
        gfx::WriteDds(converted, out) != gfx::ImageStatus::Ok) {
        out.clear();
    }
    return out;
}

std::vector<uint8_t> EncodeJpeg(const gfx::ImageLevel& rgba, int quality) {
    std::vector<uint8_t> out;
    // Texels are read four bytes apart, but JPEG has no alpha, so the fourth is dropped.
    if (stbi_write_jpg_to_func(Append, &out, static_cast<int>(rgba.width),
                               static_cast<int>(rgba.height), 4, rgba.bytes.data(), quality) == 0) {
        out.clear();
    }
    return out;
}

std::vector<uint8_t> EncodePng(const gfx::ImageLevel& rgba) {
    std::vector<uint8_t> out;
    // The last argument is the byte step between rows: 256 texels give 1024, so rows must be
    // packed without padding.
    if (stbi_write_png_to_func(Append, &out, static_cast<int>(rgba.width),
                               static_cast<int>(rgba.height), 4, rgba.bytes.data(),
                               static_cast<int>(rgba.width * 4)) == 0) {
        out.clear();
    }
    return out;
}

std::vector<uint8_t> EncodeBmp8(const gfx::ImageLevel& rgba) {
    std::vector<uint8_t> out;
    if (gfx::WriteBmp8(QuantizeToPalette(rgba), out) != gfx::ImageStatus::Ok) {
        out.clear();
    }
    return out;
}

}  // namespace assets
