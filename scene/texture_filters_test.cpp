/*
 * Runs ChooseTextureFilters over a table of caps and anisotropy limits, comparing the result with
 * literal filter numbers, so a wrong constant in the code under test cannot hide here.
 */
#include "scene/texture_filters.h"

#include <gtest/gtest.h>

#include <ios>

namespace {

TEST(TextureFilters, AnisotropicOnlyWhereTheCardOffersIt) {
    constexpr uint32_t kMin = 0x00000400, kMag = 0x04000000, kLinearBoth = 0x02000200;
    constexpr uint32_t kLinear = 2, kAnisotropic = 3;
    const struct {
        uint32_t caps, maxAnisotropy;
        uint32_t mag, min, anisotropy;
    } cases[] = {
        {kLinearBoth | kMin | kMag, 16, kAnisotropic, kAnisotropic, 16},
        {kLinearBoth | kMin, 8, kLinear, kAnisotropic, 8},  // minification only, as many cards
        {kLinearBoth | kMag, 2, kAnisotropic, kLinear, 2},
        {kLinearBoth, 0, kLinear, kLinear, 1},
        {0, 1, kLinear, kLinear, 1},
    };
    // The last two rows cover the edges: a limit of 0 comes back as 1, and caps of 0 still give
    // linear.
    for (const auto& c : cases) {
        const TextureFilters f = ChooseTextureFilters(c.caps, c.maxAnisotropy);
        EXPECT_EQ(f.magnification, c.mag) << std::hex << c.caps;
        EXPECT_EQ(f.minification, c.min) << std::hex << c.caps;
        EXPECT_EQ(f.mip, kLinear);
        EXPECT_EQ(f.maxAnisotropy, c.anisotropy);
    }
}

}  // namespace
