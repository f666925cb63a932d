// The lens flare's element table.
//
// The flare is a fixed chain of 52 elements strung along the flare axis, the line from the sun's
// direction through the centre of the view and on beyond it. Each element names one of the 16
// element textures (slot 0..15), a size (the quad's radius is size * 0.4, in world units one
// unit in front of the eye), a position along the axis (0 the centre of the view, 1 over the sun,
// negative past the centre on the side away from the sun) and a colour as fractions 0..1. The
// renderer turns the fractions into colour bytes by multiplying by 255 and truncating.
//
// Rows 0-24 are small, dim spots in warm and bluish tints. Rows 25-51 are larger discs and rings
// in blue-green; their green is boosted by up to 65 % near the centre of the view, fading out
// from |position| = 1 on, which is what gives the flare its cyan core.
//
// Lifecycle: empty until BuildFlareTable runs (the sun-and-flare renderer calls it once when it
// initialises); constant afterwards, and rebuilding writes the same values. Read every frame by
// the renderer, main-loop thread only.
#pragma once

#include <cstdint>

struct FlareElement {
    int32_t slot;    // element texture, 0..15
    float size;      // quad radius is size * 0.4
    float position;  // along the flare axis: 0 view centre, 1 the sun
    float red;       // colour fractions, 0..1
    float green;
    float blue;
};

constexpr int kFlareTableSize = 52;

extern FlareElement flareTable[kFlareTableSize];
extern int flareElementCount;  // rows drawn; 52 once the table is built

// Fills all rows of flareTable and sets flareElementCount to 52.
void BuildFlareTable();
