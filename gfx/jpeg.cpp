/*
 * Turns the bytes of a JPEG file into one image level. ReadJpeg goes from cheap checks (length,
 * leading marker, int range) to a header probe and only then to the full decode, so bad input is
 * turned away as early as possible. When stb_image refuses at either stage, ClassifyFailure sorts
 * the refusal from the library's last message, so it has to run before another stb_image call
 * replaces that message.
 */
#include "gfx/jpeg.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace gfx {
namespace {

static_assert(STBI_MAX_DIMENSIONS == kMaxImageDimension, "stb_image shares the dimension cap");

ImageStatus ClassifyFailure(const uint8_t* data, size_t size) {
    const char* reason = stbi_failure_reason();
    if (reason != nullptr &&
        (std::strstr(reason, "not supported") || std::strstr(reason, "unsupported")))
        return ImageStatus::Unsupported;
    // The length test keeps size - 2 from wrapping below zero. The smallest input that passes is
    // four bytes, FF D8 FF D9.
    const bool hasEnd = size >= 4 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
    return hasEnd ? ImageStatus::Invalid : ImageStatus::Truncated;
}

struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

}  // namespace

bool IsJpegFile(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

ImageStatus ReadJpeg(const uint8_t* data, size_t size, Image& out) {
    out = Image{};
    if (size < 3)
        return ImageStatus::Truncated;
    if (!IsJpegFile(data, size))
        return ImageStatus::Invalid;
    // stb_image takes the length as an int, so a larger size would change value in the cast below.
    if (size > static_cast<size_t>(INT_MAX))
        return ImageStatus::Unsupported;
    const int length = static_cast<int>(size);

    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return ClassifyFailure(data, size);
    if (width <= 0 || height <= 0)
        return ImageStatus::Invalid;
    if (static_cast<uint32_t>(width) > kMaxImageDimension ||
        static_cast<uint32_t>(height) > kMaxImageDimension)
        return ImageStatus::Unsupported;

    // The final 4 asks for four channels whatever the file holds, so the buffer is width x height
    // x 4 bytes while channels still reports the file's own count.
    std::unique_ptr<stbi_uc, StbFree> texels(
        stbi_load_from_memory(data, length, &width, &height, &channels, 4));
    if (!texels)
        return ClassifyFailure(data, size);

    ImageLevel level =
        MakeLevel(PixelFormat::Rgba8, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    // The length comes from the level, so it must not exceed what stb_image returned: 24 bytes for
    // a 2 x 3 picture.
    std::memcpy(level.bytes.data(), texels.get(), level.bytes.size());
    out.format = PixelFormat::Rgba8;
    out.levels.push_back(std::move(level));
    return ImageStatus::Ok;
}

}  // namespace gfx
