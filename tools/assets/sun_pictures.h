// The sun's small pictures and the loading bar, drawn procedurally for the asset generator.
//
// What each function draws (all give one Rgba8 level, top row first):
//   MakeHalo         - a soft warm halo whose alpha carries the shape and reaches 0 at the edge;
//                      the colour is premultiplied by that alpha, so it also works added.
//   MakeLongRays     - many long thin tapering rays around a bright core, on black.
//   MakeShortRays    - fewer short thick rays around a larger core, on black.
//   MakeSunDisc      - a bright disc with a soft edge and a faint glow, on black.
//   MakeFlareElement - the lens-flare elements, slot 0..15: 0 large soft glow, 1 small soft spot,
//                      2 large flat disc with a soft edge, 3 thin ring, 4 disc with a bright rim,
//                      5 ring with a dark centre, 6..15 ten different starbursts. Grey-scale:
//                      the scene tints every element with its own colour.
//   MakeLoadingBar   - a strip of six rounded, bevelled segments with small gaps on a dark ground,
//                      one segment per loading step.
//
// Units: every picture is computed in float on texel centres and rounded once to 8 bits. Radial
// pictures are centred on ((size - 1) / 2, (size - 1) / 2), so they are exactly mirror symmetric
// and do not wobble when the scene spins them. Radii are in units of the distance from the centre
// to the outermost texel centre along an axis (1 there). The additive pictures (rays, disc,
// flare elements) are faded to pure black (0, 0, 0) before that radius, so their outermost
// texels and their corners add nothing; alpha is 255 in them (the files that carry them have no
// alpha).
//
// Sizes: 2 .. kMaxImageDimension texels a side (the scene uses 128, 256 and 512). A size of 0 or
// above the cap gives an empty level; a size of 1 gives one black texel. MakeFlareElement gives
// an empty level for a slot outside 0..15.
//
// Lifecycle: pure functions with no state; the same arguments give the same bytes on every run
// and every thread (the random layout of the rays comes from a fixed-seed hash).
#pragma once

#include <cstdint>

#include "gfx/image.h"

namespace assets {

constexpr int kFlareElementCount = 16;
constexpr int kFirstStarburstSlot = 6;
constexpr int kLoadingSegmentCount = 6;

gfx::ImageLevel MakeHalo(uint32_t size);
gfx::ImageLevel MakeLongRays(uint32_t size);
gfx::ImageLevel MakeShortRays(uint32_t size);
gfx::ImageLevel MakeSunDisc(uint32_t size);
gfx::ImageLevel MakeFlareElement(int slot, uint32_t size);
gfx::ImageLevel MakeLoadingBar(uint32_t width, uint32_t height);

}  // namespace assets
