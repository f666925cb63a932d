// Images and the texture pipeline: decode a picture file, resample it, build its mip chain and
// convert every level to the texture format the caller asks for.
//
// Formats:
//   Rgba8  - 4 bytes per texel in the order R, G, B, A; the working form of the pipeline.
//   Bgra8  - 4 bytes per texel in the order B, G, R, A: a little-endian A8R8G8B8 texel.
//   Bc1    - BC1/DXT1 blocks of 4 x 4 texels, 8 bytes each.
//   Bc3    - BC3/DXT5 blocks of 4 x 4 texels, 16 bytes each.
// A level's row pitch is width * 4 for the texel formats; for the block formats it is one row of
// blocks, max(1, (width + 3) / 4) * 8 or 16 bytes, and a level holds max(1, (height + 3) / 4) such
// rows. Level n of a chain is max(1, width >> n) x max(1, height >> n); a full chain ends at 1 x 1.
//
// Pipeline (ConvertImage):
//   1. Fast paths, when the source holds the requested levels at the requested size: in the
//      requested format they are copied untouched; a BC1 source asked for as BC3 is transcoded
//      block by block; any other format is converted level by level from the source's own
//      levels (the file's chain is kept rather than filtered anew).
//   2. Otherwise the top level is decoded to Rgba8 and resampled to the requested size with the
//      image filter; every further level is made from the one above with the mip filter.
//   3. Each level is converted to the requested format (block formats through stb_dxt).
//
// Filters (channels are filtered independently, on the stored values, without gamma):
//   Point    - nearest texel.
//   Triangle - separable tent filter; on reduction by a factor s its radius is s source texels,
//              on enlargement it is bilinear interpolation. Edges clamp.
//   Default  - box filter: each output texel is the area-weighted mean of the source texels its
//              footprint covers (2 x 2 mean for a halving); bilinear on enlargement. This is the
//              cheap filter for chains whose look matters less than their load time.
//
// Errors are results in the parsers' vocabulary (base/parse_status.h): readers report truncated,
// invalid and unsupported input distinctly (never TooLarge: a picture over the dimension cap is
// Unsupported), and a failed call leaves the output image empty. Dimensions are capped at
// kMaxImageDimension. Everything here is pure, allocation is confined to the images returned, and
// calls may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/parse_status.h"

namespace gfx {

// Truncated: the data ends before what its headers claim; Invalid: the headers contradict
// themselves or the format; Unsupported: a well-formed file in a variant this layer does not read.
using ImageStatus = ParseStatus;

enum class PixelFormat { Rgba8, Bgra8, Bc1, Bc3 };

enum class ResampleFilter { Default, Point, Triangle };

constexpr uint32_t kMaxImageDimension = 16384;
constexpr uint32_t kMaxMipLevels = 15;  // a 16384 chain

struct ImageLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowPitch = 0;
    std::vector<uint8_t> bytes;
};

struct Image {
    PixelFormat format = PixelFormat::Rgba8;
    std::vector<ImageLevel> levels;  // level 0 is the largest

    uint32_t Width() const { return levels.empty() ? 0 : levels[0].width; }
    uint32_t Height() const { return levels.empty() ? 0 : levels[0].height; }
};

bool IsBlockFormat(PixelFormat format);
// Bytes of one row of texels, or of one row of blocks for the block formats.
uint32_t RowPitch(PixelFormat format, uint32_t width);
// Rows of the above in a level: height, or block rows.
uint32_t RowCount(PixelFormat format, uint32_t height);
uint64_t LevelByteSize(PixelFormat format, uint32_t width, uint32_t height);
// Levels of a full chain down to 1 x 1 (4096 x 2048 gives 13).
uint32_t FullMipCount(uint32_t width, uint32_t height);
uint32_t MipDimension(uint32_t size, uint32_t level);
// A level of the given format and size with zeroed bytes.
ImageLevel MakeLevel(PixelFormat format, uint32_t width, uint32_t height);

constexpr uint32_t kKeepImageSize = 0;  // width or height: keep the picture's own
constexpr uint32_t kFullMipChain = 0;   // mip levels: all of them down to 1 x 1

struct TextureRequest {
    uint32_t width = kKeepImageSize;
    uint32_t height = kKeepImageSize;
    uint32_t mipLevels = kFullMipChain;  // more than a full chain is clamped to a full chain
    PixelFormat format = PixelFormat::Bgra8;
    ResampleFilter imageFilter = ResampleFilter::Default;
    ResampleFilter mipFilter = ResampleFilter::Default;
};

// Reads a DDS, BMP or JPEG file, recognised by its first bytes. DDS keeps its blocks and levels;
// the others give one Rgba8 level.
ImageStatus DecodeImageFile(const uint8_t* data, size_t size, Image& out);

// Runs the pipeline above on a decoded image. Invalid when the source is empty or malformed.
ImageStatus ConvertImage(const Image& source, const TextureRequest& request, Image& out);

// DecodeImageFile followed by ConvertImage.
ImageStatus LoadTextureImage(const uint8_t* data, size_t size, const TextureRequest& request,
                             Image& out);

// Decodes one level of any format to Rgba8.
ImageLevel DecodeLevelToRgba(PixelFormat format, const ImageLevel& level);

// Writes one level held in a block format (`from`; `width` x `height` texels; rows of blocks at
// `blocks`, `blockPitch` bytes apart) in the format `to` into rows at `target`, `targetPitch`
// bytes apart: copied when the formats agree, transcoded block by block from Bc1 to Bc3, decoded
// when `to` is Rgba8 or Bgra8. The target must hold RowCount(to, height) rows of
// RowPitch(to, width) bytes. False, writing nothing, for other combinations.
bool WriteBlockLevel(PixelFormat from, const uint8_t* blocks, size_t blockPitch, uint32_t width,
                     uint32_t height, PixelFormat to, uint8_t* target, size_t targetPitch);

// Converts one Rgba8 level to the given format.
ImageLevel EncodeLevelFromRgba(const ImageLevel& rgba, PixelFormat format);

// Resamples an Rgba8 level to width x height (both at least 1).
ImageLevel ResampleRgba(const ImageLevel& source, uint32_t width, uint32_t height,
                        ResampleFilter filter);

// Builds a chain of `levels` Rgba8 levels (kFullMipChain for all) from a top level.
std::vector<ImageLevel> BuildMipChain(ImageLevel top, uint32_t levels, ResampleFilter filter);

}  // namespace gfx
