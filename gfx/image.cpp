/*
 * Turns image bytes or an already decoded image into a texture of a requested size, format and mip
 * count. Data runs from file detection to a format-specific reader, then through a validity check,
 * and from there down one of two routes: the source's own levels are reused when their sizes fit,
 * or a new chain is filtered from level 0. The second route works in Rgba8 throughout and converts
 * formats last. The helpers share one layout: rows are tightly packed, and block formats count
 * rows of 4 x 4 blocks instead of rows of texels. No state outlives a call, and a result is handed
 * to the caller only once it is complete.
 */
#include "gfx/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "gfx/block_codec.h"
#include "gfx/bmp.h"
#include "gfx/dds.h"
#include "gfx/jpeg.h"

namespace gfx {

bool IsBlockFormat(PixelFormat format) {
    return format == PixelFormat::Bc1 || format == PixelFormat::Bc3;
}

namespace {

// Any format other than Bc1 gets the Bc3 size, so callers establish that the format is a block
// format first.
uint32_t BlockBytes(PixelFormat format) {
    return format == PixelFormat::Bc1 ? static_cast<uint32_t>(kBc1BlockBytes)
                                      : static_cast<uint32_t>(kBc3BlockBytes);
}

// Rounds up to whole blocks: 5 texels give (5 + 3) / 4 = 2 blocks. The lower bound makes a size of
// 0 count as one block.
uint32_t BlockCount(uint32_t texels) {
    return std::max(1u, (texels + 3) / 4);
}

}  // namespace

// For a width of 6, Bc1 gives 2 blocks * 8 = 16 bytes, while a texel format gives 6 * 4 = 24
// bytes.
uint32_t RowPitch(PixelFormat format, uint32_t width) {
    return IsBlockFormat(format) ? BlockCount(width) * BlockBytes(format) : width * 4;
}

uint32_t RowCount(PixelFormat format, uint32_t height) {
    return IsBlockFormat(format) ? BlockCount(height) : height;
}

// One operand is widened before the multiplication, so the product of pitch and rows is formed in
// 64 bits. A 6 x 6 Bc1 level takes 16 * 2 = 32 bytes.
uint64_t LevelByteSize(PixelFormat format, uint32_t width, uint32_t height) {
    return static_cast<uint64_t>(RowPitch(format, width)) * RowCount(format, height);
}

// Counts how often the larger side can be halved, rounding down, before it reaches 1. For 5 x 3
// the side goes 5, 2, 1, which gives 3 levels; the shorter side simply stays at 1 once it gets
// there.
uint32_t FullMipCount(uint32_t width, uint32_t height) {
    uint32_t largest = std::max(width, height), count = 1;
    while (largest > 1) {
        largest >>= 1;
        ++count;
    }
    return count;
}

// Shifting a 32-bit value by 32 or more is undefined, so such levels are answered without a shift.
// A size of 5 at level 1 gives 2.
uint32_t MipDimension(uint32_t size, uint32_t level) {
    return level >= 32 ? 1 : std::max(1u, size >> level);
}

ImageLevel MakeLevel(PixelFormat format, uint32_t width, uint32_t height) {
    ImageLevel level;
    level.width = width;
    level.height = height;
    level.rowPitch = RowPitch(format, width);
    level.bytes.assign(static_cast<size_t>(LevelByteSize(format, width, height)), 0);
    return level;
}

// ---------------------------------------------------------------------------------------------
// Texel and block conversions.

namespace {

// Expects 4 bytes per texel, so it must not be given a block level. Swapping bytes 0 and 2
// converts in either direction between Rgba8 and Bgra8.
void SwapRedBlueInPlace(ImageLevel& level) {
    for (uint32_t y = 0; y < level.height; ++y) {
        uint8_t* t = level.bytes.data() + static_cast<size_t>(y) * level.rowPitch;
        for (uint32_t x = 0; x < level.width; ++x, t += 4)
            std::swap(t[0], t[2]);
    }
}

// The parameter is taken by value, so the swap works on a private copy and the caller's level
// keeps its order.
ImageLevel SwapRedBlue(ImageLevel level) {
    SwapRedBlueInPlace(level);
    return level;
}

// The format must be a block format: the result of WriteBlockLevel is not passed on, and a refused
// call would leave the level at its initial zeros.
ImageLevel DecodeBlocks(PixelFormat format, const ImageLevel& source) {
    ImageLevel out = MakeLevel(PixelFormat::Rgba8, source.width, source.height);
    WriteBlockLevel(format, source.bytes.data(), source.rowPitch, source.width, source.height,
                    PixelFormat::Rgba8, out.bytes.data(), out.rowPitch);
    return out;
}

// The source must be Rgba8 and at least 1 x 1, because the edge clamp below subtracts 1 from each
// side. Texels are gathered into a packed 64-byte block, 16 bytes per row, before each encoder
// call.
ImageLevel EncodeBlocks(const ImageLevel& rgba, PixelFormat format) {
    ImageLevel out = MakeLevel(format, rgba.width, rgba.height);
    const uint32_t blockBytes = BlockBytes(format);
    uint8_t texels[kBlockTexelBytes];
    for (uint32_t by = 0; by < BlockCount(rgba.height); ++by) {
        uint8_t* block = out.bytes.data() + static_cast<size_t>(by) * out.rowPitch;
        for (uint32_t bx = 0; bx < BlockCount(rgba.width); ++bx, block += blockBytes) {
            // Texels past the edge repeat the last row and column so they do not pull the
            // block's end colours away from what is visible.
            for (uint32_t r = 0; r < 4; ++r) {
                const uint32_t y = std::min(by * 4 + r, rgba.height - 1);
                for (uint32_t c = 0; c < 4; ++c) {
                    // With a width of 6, the second block reads columns 4, 5, 5, 5.
                    const uint32_t x = std::min(bx * 4 + c, rgba.width - 1);
                    std::memcpy(texels + (r * 4 + c) * 4,
                                rgba.bytes.data() + static_cast<size_t>(y) * rgba.rowPitch + x * 4,
                                4);
                }
            }
            if (format == PixelFormat::Bc1) {
                EncodeBc1Block(texels, block);
            } else {
                EncodeBc3Block(texels, block);
            }
        }
    }
    return out;
}

}  // namespace

bool WriteBlockLevel(PixelFormat from, const uint8_t* blocks, size_t blockPitch, uint32_t width,
                     uint32_t height, PixelFormat to, uint8_t* target, size_t targetPitch) {
    // An empty level is refused here because BlockCount would still report one block, and the
    // loops below would read and write it.
    if (!IsBlockFormat(from) || width == 0 || height == 0)
        return false;
    const uint32_t blockRows = BlockCount(height), blockColumns = BlockCount(width);
    // Only the bytes of the block row are copied, so either side may have a larger pitch and any
    // padding in the target stays untouched.
    if (to == from) {
        const size_t rowBytes = RowPitch(from, width);
        for (uint32_t by = 0; by < blockRows; ++by)
            std::memcpy(target + by * targetPitch, blocks + by * blockPitch, rowBytes);
        return true;
    }
    // Going block to block avoids decoding to texels and compressing them a second time.
    if (from == PixelFormat::Bc1 && to == PixelFormat::Bc3) {
        for (uint32_t by = 0; by < blockRows; ++by) {
            const uint8_t* in = blocks + by * blockPitch;
            uint8_t* out = target + by * targetPitch;
            for (uint32_t bx = 0; bx < blockColumns; ++bx)
                TranscodeBc1ToBc3Block(in + bx * kBc1BlockBytes, out + bx * kBc3BlockBytes);
        }
        return true;
    }
    // Past this point the blocks are decoded to texels. Bc3 to Bc1 is the remaining block pair and
    // is refused before anything is written.
    if (to != PixelFormat::Rgba8 && to != PixelFormat::Bgra8)
        return false;
    const bool swap = to == PixelFormat::Bgra8;
    const uint32_t blockBytes = BlockBytes(from);
    uint8_t texels[kBlockTexelBytes];
    for (uint32_t by = 0; by < blockRows; ++by) {
        const uint8_t* block = blocks + by * blockPitch;
        for (uint32_t bx = 0; bx < blockColumns; ++bx, block += blockBytes) {
            if (from == PixelFormat::Bc1) {
                DecodeBc1Block(block, texels);
            } else {
                DecodeBc3Block(block, texels);
            }
            if (swap)
                for (size_t t = 0; t < kBlockTexelBytes; t += 4)
                    std::swap(texels[t], texels[t + 2]);
            // Blocks on the right and bottom edges may hang over the level; keep what is inside.
            const uint32_t x0 = bx * 4, y0 = by * 4;
            // For a width of 6, the second block starts at x0 = 4 and keeps 2 columns, so 8 of the
            // 16 decoded bytes in each row are copied. Writing all four columns would run past the
            // end of the row.
            const uint32_t columns = std::min(4u, width - x0), rows = std::min(4u, height - y0);
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(target + (y0 + r) * targetPitch + x0 * 4, texels + r * 16, columns * 4);
        }
    }
    return true;
}

// The result is a separate level even when the format is already Rgba8, so callers may change it
// without touching the source.
ImageLevel DecodeLevelToRgba(PixelFormat format, const ImageLevel& level) {
    switch (format) {
        case PixelFormat::Rgba8:
            return level;
        case PixelFormat::Bgra8:
            return SwapRedBlue(level);  // the swap is its own inverse
        case PixelFormat::Bc1:
        case PixelFormat::Bc3:
            return DecodeBlocks(format, level);
    }
    return level;
}

// The input is taken to be Rgba8 without a check, since a level does not carry its format.
ImageLevel EncodeLevelFromRgba(const ImageLevel& rgba, PixelFormat format) {
    switch (format) {
        case PixelFormat::Rgba8:
            return rgba;
        case PixelFormat::Bgra8:
            return SwapRedBlue(rgba);
        case PixelFormat::Bc1:
        case PixelFormat::Bc3:
            return EncodeBlocks(rgba, format);
    }
    return rgba;
}

// ---------------------------------------------------------------------------------------------
// Resampling.

namespace {

// For each output coordinate along one axis, the source texels it reads and their weights
// (summing to 1). Indices are already clamped to the edge.
struct AxisTaps {
    std::vector<uint32_t> start;  // per output: first entry in index/weight; one extra at the end
    std::vector<uint32_t> index;
    std::vector<float> weight;
};

// Weight is 1 at the centre and falls linearly to 0 at the radius, which must be above 0.
double Tent(double distance, double radius) {
    return std::max(0.0, 1.0 - std::fabs(distance) / radius);
}

// Length shared by the intervals [a0, a1] and [b0, b1], or 0 when they do not meet.
double BoxOverlap(double a0, double a1, double b0, double b1) {
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

// The taps of output i are the entries from start[i] up to, but not including, start[i + 1]. For 3
// source texels and 2 outputs under the box filter, scale is 1.5 and output 0 covers 0 to 1.5:
// texel 0 weighs 1 and texel 1 weighs 0.5, normalised to 2/3 and 1/3. Both sizes must be at least
// 1.
AxisTaps BuildAxisTaps(uint32_t sourceSize, uint32_t targetSize, ResampleFilter filter) {
    AxisTaps taps;
    taps.start.reserve(targetSize + 1);
    const double scale = static_cast<double>(sourceSize) / targetSize;
    const int64_t last = static_cast<int64_t>(sourceSize) - 1;
    auto clampIndex = [last](int64_t j) {
        return static_cast<uint32_t>(std::min(std::max<int64_t>(j, 0), last));
    };
    for (uint32_t i = 0; i < targetSize; ++i) {
        taps.start.push_back(static_cast<uint32_t>(taps.index.size()));
        const double centre = (i + 0.5) * scale;  // in source texel units
        if (filter == ResampleFilter::Point) {
            taps.index.push_back(clampIndex(static_cast<int64_t>(std::floor(centre))));
            taps.weight.push_back(1.0f);
            continue;
        }
        // Default uses the box only when the axis shrinks. If this axis keeps its size while the
        // other changes, the tent of radius 1 lands exactly on each texel centre and passes the
        // texel through with weight 1.
        const bool box = filter == ResampleFilter::Default && scale > 1.0;
        const double radius = box ? scale * 0.5 : std::max(1.0, scale);
        // The range is wide enough to hold the whole footprint and may include texels that
        // contribute nothing; those are dropped by the weight test.
        const int64_t first = static_cast<int64_t>(std::floor(centre - radius - 0.5));
        const int64_t end = static_cast<int64_t>(std::ceil(centre + radius - 0.5));
        const size_t begin = taps.weight.size();
        double total = 0.0;
        for (int64_t j = first; j <= end; ++j) {
            const double w = box ? BoxOverlap(j, j + 1.0, centre - radius, centre + radius)
                                 : Tent(j + 0.5 - centre, radius);
            if (w <= 0.0)
                continue;
            // Clamping may list the edge texel twice. Enlarging 2 to 4, output 0 has its centre at
            // 0.25: texel -1 weighs 0.25 and is clamped to 0, and texel 0 weighs 0.75, so both
            // entries read texel 0.
            taps.index.push_back(clampIndex(j));
            taps.weight.push_back(static_cast<float>(w));
            total += w;
        }
        // Raw weights add up to roughly the scale on a reduction, for example 2 when halving, so
        // they are divided by their sum to keep brightness unchanged.
        for (size_t k = begin; k < taps.weight.size(); ++k)
            taps.weight[k] = static_cast<float>(taps.weight[k] / total);
    }
    // The closing entry lets the last output find its end the same way as the others.
    taps.start.push_back(static_cast<uint32_t>(taps.index.size()));
    return taps;
}

// Adding 0.5 before truncation rounds to nearest, so 127.5 becomes 128. The clamp comes first
// because converting a float outside the byte range is undefined.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, v + 0.5f)));
}

// Separable filtering: rows first into a float buffer, then columns.
ImageLevel ResampleSeparable(const ImageLevel& source, uint32_t width, uint32_t height,
                             ResampleFilter filter) {
    const AxisTaps across = BuildAxisTaps(source.width, width, filter);
    const AxisTaps down = BuildAxisTaps(source.height, height, filter);
    // The buffer has the target width but still the source height, since only the horizontal pass
    // has run. Keeping floats here means values are rounded once, after the vertical pass.
    std::vector<float> rows(static_cast<size_t>(width) * source.height * 4);
    for (uint32_t y = 0; y < source.height; ++y) {
        const uint8_t* src = source.bytes.data() + static_cast<size_t>(y) * source.rowPitch;
        float* dst = rows.data() + static_cast<size_t>(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x, dst += 4) {
            float sum[4] = {0, 0, 0, 0};
            for (uint32_t k = across.start[x]; k < across.start[x + 1]; ++k) {
                const uint8_t* t = src + across.index[k] * 4;
                const float w = across.weight[k];
                for (int c = 0; c < 4; ++c)
                    sum[c] += t[c] * w;
            }
            std::memcpy(dst, sum, sizeof sum);
        }
    }
    ImageLevel out = MakeLevel(PixelFormat::Rgba8, width, height);
    std::vector<float> sum(static_cast<size_t>(width) * 4);
    // Each output row is accumulated from whole buffered rows, so memory is read along rows rather
    // than down columns.
    for (uint32_t y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (uint32_t k = down.start[y]; k < down.start[y + 1]; ++k) {
            const float* row = rows.data() + static_cast<size_t>(down.index[k]) * width * 4;
            const float w = down.weight[k];
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] += row[i] * w;
        }
        uint8_t* dst = out.bytes.data() + static_cast<size_t>(y) * out.rowPitch;
        for (size_t i = 0; i < sum.size(); ++i)
            dst[i] = ToByte(sum[i]);
    }
    return out;
}

// The box filter for a reduction by 1 or 2 on each axis, in integers: the common mip step.
ImageLevel HalveBox(const ImageLevel& source, uint32_t width, uint32_t height) {
    // Each factor is 1 or 2, which holds only if the caller has checked both axes with
    // IsHalvingOrSame.
    const uint32_t fx = source.width / width, fy = source.height / height;
    // The bias rounds the mean to nearest: samples 1, 2, 2, 2 add up to 7, and (7 + 2) / 4 gives 2
    // where plain division would give 1.
    const uint32_t count = fx * fy, bias = count / 2;
    ImageLevel out = MakeLevel(PixelFormat::Rgba8, width, height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row0 = source.bytes.data() + static_cast<size_t>(y * fy) * source.rowPitch;
        // With a factor of 1, row1 equals row0 and b equals a. The conditions below then leave out
        // the repeated samples, so the total always holds exactly `count` of them.
        const uint8_t* row1 = row0 + (fy - 1) * static_cast<size_t>(source.rowPitch);
        uint8_t* dst = out.bytes.data() + static_cast<size_t>(y) * out.rowPitch;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t a = x * fx * 4, b = a + (fx - 1) * 4;
            for (uint32_t c = 0; c < 4; ++c) {
                const uint32_t total = row0[a + c] + (fx > 1 ? row0[b + c] : 0) +
                                       (fy > 1 ? row1[a + c] + (fx > 1 ? row1[b + c] : 0) : 0);
                dst[x * 4 + c] = static_cast<uint8_t>((total + bias) / count);
            }
        }
    }
    return out;
}

// An odd side above 1 fails this test: 5 halves to 2, but 2 * 2 is 4, so that step goes through
// the separable filter.
bool IsHalvingOrSame(uint32_t source, uint32_t target) {
    return source == target || source == target * 2;
}

}  // namespace

ImageLevel ResampleRgba(const ImageLevel& source, uint32_t width, uint32_t height,
                        ResampleFilter filter) {
    // An unchanged size returns a copy whatever the filter is, so no filter softens it.
    if (width == source.width && height == source.height)
        return source;
    if (filter == ResampleFilter::Default && IsHalvingOrSame(source.width, width) &&
        IsHalvingOrSame(source.height, height))
        return HalveBox(source, width, height);
    return ResampleSeparable(source, width, height, filter);
}

// Each level is filtered from its predecessor, so rounding carries down the chain. Because
// kFullMipChain is 0, a count of 0 means all levels, and the result holds at least the top one.
std::vector<ImageLevel> BuildMipChain(ImageLevel top, uint32_t levels, ResampleFilter filter) {
    const uint32_t full = FullMipCount(top.width, top.height);
    const uint32_t count = levels == kFullMipChain ? full : std::min(levels, full);
    std::vector<ImageLevel> chain;
    chain.reserve(count);
    chain.push_back(std::move(top));
    for (uint32_t i = 1; i < count; ++i) {
        const ImageLevel& above = chain.back();
        chain.push_back(ResampleRgba(above, std::max(1u, above.width / 2),
                                     std::max(1u, above.height / 2), filter));
    }
    return chain;
}

// ---------------------------------------------------------------------------------------------
// The pipeline.

namespace {

// Later code indexes level bytes using width, height and pitch alone, so this check is what keeps
// those reads in bounds. The pitch must match exactly; padded rows are rejected. Whether the
// levels form a proper chain is left to HoldsChain.
bool IsWellFormed(const Image& image) {
    if (image.levels.empty())
        return false;
    for (const ImageLevel& level : image.levels) {
        if (level.width == 0 || level.height == 0 || level.width > kMaxImageDimension ||
            level.height > kMaxImageDimension ||
            level.rowPitch != RowPitch(image.format, level.width) ||
            level.bytes.size() != LevelByteSize(image.format, level.width, level.height))
            return false;
    }
    return true;
}

// True when the source's first `count` levels are exactly the chain of a width x height texture.
bool HoldsChain(const Image& source, uint32_t width, uint32_t height, uint32_t count) {
    // Surplus source levels are fine, but a single-level source asked for a full chain fails here
    // and has its chain filtered instead.
    if (source.levels.size() < count)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (source.levels[i].width != MipDimension(width, i) ||
            source.levels[i].height != MipDimension(height, i))
            return false;
    return true;
}

ImageLevel TranscodeBc1LevelToBc3(const ImageLevel& bc1) {
    ImageLevel out = MakeLevel(PixelFormat::Bc3, bc1.width, bc1.height);
    WriteBlockLevel(PixelFormat::Bc1, bc1.bytes.data(), bc1.rowPitch, bc1.width, bc1.height,
                    PixelFormat::Bc3, out.bytes.data(), out.rowPitch);
    return out;
}

}  // namespace

namespace {

// Converts one level the source holds at its final size to the requested format.
ImageLevel ConvertLevel(PixelFormat from, const ImageLevel& level, PixelFormat to) {
    if (from == PixelFormat::Bc1 && to == PixelFormat::Bc3)
        return TranscodeBc1LevelToBc3(level);
    // From here on `rgba` is a private copy, so it can be swapped in place.
    ImageLevel rgba = DecodeLevelToRgba(from, level);
    if (to == PixelFormat::Bgra8) {
        SwapRedBlueInPlace(rgba);
        return rgba;
    }
    return IsBlockFormat(to) ? EncodeBlocks(rgba, to) : rgba;
}

// The pipeline; `movable`, when not null, is `source` itself and may give up its levels.
ImageStatus Convert(const Image& source, Image* movable, const TextureRequest& request,
                    Image& out) {
    // Clearing first leaves the output empty on every error return. It also means `source` and
    // `out` must be different objects, or the source would lose its levels before it is read.
    out = Image{};
    if (!IsWellFormed(source))
        return ImageStatus::Invalid;
    // Each axis falls back on its own, without preserving proportions: asking for width 1024 alone
    // on a 4096 x 2048 source gives 1024 x 2048.
    const uint32_t width = request.width == kKeepImageSize ? source.Width() : request.width;
    const uint32_t height = request.height == kKeepImageSize ? source.Height() : request.height;
    if (width > kMaxImageDimension || height > kMaxImageDimension)
        return ImageStatus::Unsupported;
    // The level count follows the requested size, not the source's: 1024 x 512 allows 11 levels
    // even if the source has 13.
    const uint32_t full = FullMipCount(width, height);
    const uint32_t count =
        request.mipLevels == kFullMipChain ? full : std::min(request.mipLevels, full);

    Image result;
    result.format = request.format;
    if (HoldsChain(source, width, height, count)) {
        if (source.format == request.format) {
            if (movable != nullptr) {
                // Levels beyond the requested count are dropped before the vector is moved. This
                // empties the source, so nothing may read it afterwards.
                movable->levels.resize(count);
                result.levels = std::move(movable->levels);
            } else {
                result.levels.assign(source.levels.begin(), source.levels.begin() + count);
            }
        } else {
            // The source's own levels are already the chain: converting each one is cheaper
            // than filtering a new chain, and keeps the levels the file's author made.
            result.levels.reserve(count);
            for (uint32_t i = 0; i < count; ++i)
                result.levels.push_back(
                    ConvertLevel(source.format, source.levels[i], request.format));
        }
        out = std::move(result);
        return ImageStatus::Ok;
    }

    // Only level 0 is used on this route; any smaller levels in the source are ignored.
    ImageLevel top = DecodeLevelToRgba(source.format, source.levels[0]);
    // The size test spares a copy, since ResampleRgba returns one even when nothing changes.
    if (top.width != width || top.height != height)
        top = ResampleRgba(top, width, height, request.imageFilter);
    std::vector<ImageLevel> chain = BuildMipChain(std::move(top), count, request.mipFilter);
    if (!IsBlockFormat(request.format)) {
        // Texel formats are converted in place: the chain's levels become the result.
        if (request.format == PixelFormat::Bgra8)
            for (ImageLevel& level : chain)
                SwapRedBlueInPlace(level);
        result.levels = std::move(chain);
    } else {
        // The chain is finished in Rgba8 before any level is compressed, so compression loss in
        // one level does not feed into the next.
        result.levels.reserve(chain.size());
        for (const ImageLevel& level : chain)
            result.levels.push_back(EncodeBlocks(level, request.format));
    }
    out = std::move(result);
    return ImageStatus::Ok;
}

}  // namespace

// Passing no movable image makes the same-format route copy the levels, which leaves the caller's
// source intact.
ImageStatus ConvertImage(const Image& source, const TextureRequest& request, Image& out) {
    return Convert(source, nullptr, request, out);
}

// Signatures are tried in turn and the first match picks the reader, whose status is returned as
// it is. Empty input counts as Truncated, an unknown signature as Unsupported.
ImageStatus DecodeImageFile(const uint8_t* data, size_t size, Image& out) {
    out = Image{};
    if (data == nullptr || size == 0)
        return ImageStatus::Truncated;
    if (IsDdsFile(data, size))
        return ReadDds(data, size, out);
    if (IsBmpFile(data, size))
        return ReadBmp(data, size, out);
    if (IsJpegFile(data, size))
        return ReadJpeg(data, size, out);
    return ImageStatus::Unsupported;
}

ImageStatus LoadTextureImage(const uint8_t* data, size_t size, const TextureRequest& request,
                             Image& out) {
    Image decoded;
    const ImageStatus status = DecodeImageFile(data, size, decoded);
    if (status != ImageStatus::Ok) {
        out = Image{};
        return status;
    }
    // The decoded image is local and not needed again, so it is passed as movable too; a file
    // already in the requested format and size then reaches the caller without its pixel data
    // being copied.
    return Convert(decoded, &decoded, request, out);
}

}  // namespace gfx
