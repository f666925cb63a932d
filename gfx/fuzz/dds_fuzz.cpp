// libFuzzer entry for the DDS reader and the conversions that follow a successful read.
#include <cstddef>
#include <cstdint>

#include "gfx/dds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gfx::Image image;
    if (gfx::ReadDds(data, size, image) != gfx::ImageStatus::Ok)
        return 0;
    // Keep the work per input small: only small pictures go through the pipeline.
    if (static_cast<uint64_t>(image.Width()) * image.Height() > 256 * 256)
        return 0;
    gfx::TextureRequest request;
    request.format = gfx::PixelFormat::Bgra8;
    gfx::Image converted;
    gfx::ConvertImage(image, request, converted);
    request.format = gfx::PixelFormat::Bc3;
    gfx::ConvertImage(image, request, converted);
    return 0;
}
