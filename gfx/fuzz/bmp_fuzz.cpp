// libFuzzer entry for the BMP reader; a successful read is written back and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gfx/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gfx::Image image;
    if (gfx::ReadBmp(data, size, image) != gfx::ImageStatus::Ok)
        return 0;
    std::vector<uint8_t> file;
    if (gfx::WriteBmp24(image.levels[0], file) != gfx::ImageStatus::Ok)
        std::abort();
    gfx::Image again;
    if (gfx::ReadBmp(file.data(), file.size(), again) != gfx::ImageStatus::Ok)
        std::abort();
    if (again.levels[0].bytes != image.levels[0].bytes)
        std::abort();
    return 0;
}
