// Block compression codecs: BC1 (DXT1) and BC3 (DXT5).
//
// A block covers 4 x 4 texels. BC1 stores it in 8 bytes (two RGB565 end colours and 2-bit
// indices); BC3 in 16 bytes (an 8-byte alpha block of two 8-bit end values and 3-bit indices,
// then a BC1-style colour block that is always read in 4-colour mode).
//
// Texels are RGBA8, 16 of them in row order (texel (x, y) at index y * 4 + x), 64 bytes.
//
// Decoding follows the documented interpolation formulas, rounded to the nearest integer:
//   BC1, c0 > c1 (4-colour):   c2 = (2 c0 + c1) / 3, c3 = (c0 + 2 c1) / 3, all opaque;
//   BC1, c0 <= c1 (3-colour):  c2 = (c0 + c1) / 2, c3 = transparent black (0, 0, 0, 0);
//   BC3 alpha, a0 > a1:        six values interpolated in sevenths between a0 and a1;
//   BC3 alpha, a0 <= a1:       four values in fifths between a0 and a1, then 0 and 255.
// Encoding goes through stb_dxt in its high-quality mode; it always writes 4-colour BC1
// blocks, so an encoded BC1 block is opaque.
//
// Stateless, thread-safe functions; no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx {

constexpr size_t kBc1BlockBytes = 8;
constexpr size_t kBc3BlockBytes = 16;
constexpr size_t kBlockTexelBytes = 64;  // 4 x 4 RGBA8 texels

// Decodes one BC1 block (8 bytes) into 16 RGBA8 texels.
void DecodeBc1Block(const uint8_t* block, uint8_t* rgba);

// Decodes one BC3 block (16 bytes) into 16 RGBA8 texels.
void DecodeBc3Block(const uint8_t* block, uint8_t* rgba);

// Decodes the 8-byte alpha half of a BC3 block into the alpha byte of 16 RGBA8 texels.
void DecodeBc3AlphaBlock(const uint8_t* block, uint8_t* rgba);

// True when a BC1 block uses 4-colour mode (c0 > c1): every texel is opaque and the block reads
// the same as the colour half of a BC3 block.
bool IsBc1FourColourBlock(const uint8_t* block);

// Encodes 16 RGBA8 texels into a BC1 block (alpha ignored) or a BC3 block.
void EncodeBc1Block(const uint8_t* rgba, uint8_t* block);
void EncodeBc3Block(const uint8_t* rgba, uint8_t* block);

// Rewrites a BC1 block as a BC3 block with the same texels. 4-colour blocks are copied behind an
// opaque alpha block, which is exact; 3-colour blocks are decoded and re-encoded so that the
// transparent texels keep alpha 0.
void TranscodeBc1ToBc3Block(const uint8_t* bc1, uint8_t* bc3);

}  // namespace gfx
