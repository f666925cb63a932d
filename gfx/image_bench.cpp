// Times the large texture conversions the scene performs at load: prints milliseconds.
// Run by hand from the host build: ./gfx/image_bench
#include <chrono>
#include <cstdio>
#include <functional>

#include "gfx/image.h"

namespace {

// Uses the steady clock, so adjustments to the system time during a run cannot distort the result.
double Milliseconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// A 4096 x 2048 picture with smooth bands and some texel noise, like a planet map.
gfx::Image MakePicture() {
    // The image keeps its default Rgba8 format, which has to match the level made below or
    // ConvertImage would reject it as Invalid.
    gfx::Image image;
    image.levels.push_back(gfx::MakeLevel(gfx::PixelFormat::Rgba8, 4096, 2048));
    gfx::ImageLevel& level = image.levels[0];
    // The fixed seed makes every run convert the same picture, so timings can be compared.
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < level.height; ++y) {
        for (uint32_t x = 0; x < level.width; ++x) {
            // The unsigned product wraps modulo 2^32. Only the top bits are used: shifting by 28
            // adds 0 to 15 to red, and shifting by 30 keeps alpha between 252 and 255.
            noise = noise * 1664525u + 1013904223u;
            uint8_t* t = level.bytes.data() + static_cast<size_t>(y) * level.rowPitch + x * 4;
            t[0] = static_cast<uint8_t>((x / 16 + (noise >> 28)) & 255);
            t[1] = static_cast<uint8_t>((y / 8 + (noise >> 29)) & 255);
            t[2] = static_cast<uint8_t>(((x ^ y) / 32) & 255);
            t[3] = static_cast<uint8_t>(255 - (noise >> 30));
        }
    }
    return image;
}

// The size requested equals the picture's, so the image filter has nothing to resample and
// `filter` matters only for new mip levels. A failure is printed and an empty image returned; the
// run goes on.
gfx::Image Convert(const gfx::Image& source, gfx::PixelFormat format, uint32_t levels,
                   gfx::ResampleFilter filter) {
    gfx::TextureRequest request;
    request.width = 4096;
    request.height = 2048;
    request.mipLevels = levels;
    request.format = format;
    request.imageFilter = request.mipFilter = filter;
    gfx::Image out;
    if (gfx::ConvertImage(source, request, out) != gfx::ImageStatus::Ok)
        std::printf("conversion failed\n");
    return out;
}

}  // namespace

int main() {
    using gfx::PixelFormat;
    using gfx::ResampleFilter;
    const gfx::Image picture = MakePicture();
    // These are the inputs for the timed loads: dxt5 holds a full chain, dxt1 just its top level.
    gfx::Image dxt5, dxt1;
    const double makeDxt5 = Milliseconds(
        [&] { dxt5 = Convert(picture, PixelFormat::Bc3, 0, ResampleFilter::Triangle); });
    const double makeDxt1 = Milliseconds(
        [&] { dxt1 = Convert(picture, PixelFormat::Bc1, 1, ResampleFilter::Triangle); });
    std::printf("setup: encode DXT5 4096x2048, 13 levels (triangle): %8.1f ms\n", makeDxt5);
    std::printf("setup: encode DXT1 4096x2048, 1 level:              %8.1f ms\n", makeDxt1);

    gfx::Image out;
    // Format and sizes already match, so this measures copying 13 levels.
    const double passThrough =
        Milliseconds([&] { out = Convert(dxt5, PixelFormat::Bc3, 0, ResampleFilter::Triangle); });
    std::printf("DXT5 13 levels pass-through:                      %8.1f ms (%zu levels)\n",
                passThrough, out.levels.size());
    // One source level cannot supply 13, so this covers decoding, twelve box reductions and the
    // red-blue swap.
    const double expand =
        Milliseconds([&] { out = Convert(dxt1, PixelFormat::Bgra8, 0, ResampleFilter::Default); });
    std::printf("DXT1 -> A8R8G8B8 full chain (default filters):    %8.1f ms (%zu levels)\n", expand,
                out.levels.size());
    // One level is enough here, so the blocks are transcoded without decoding them to texels.
    const double transcode =
        Milliseconds([&] { out = Convert(dxt1, PixelFormat::Bc3, 1, ResampleFilter::Triangle); });
    std::printf("DXT1 -> DXT5 one level:                           %8.1f ms\n", transcode);
    // The two setup encodes are left out of the sum.
    std::printf("total of the three loads:                         %8.1f ms\n",
                passThrough + expand + transcode);
    return 0;
}
