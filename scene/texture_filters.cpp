/*
 * Turns the card's filter caps into sampler filter numbers with plain bit tests, keeping no state
 * and calling no device, so equal inputs give equal answers.
 */
#include "scene/texture_filters.h"

namespace {

// From d3d9caps.h and d3d9types.h, which a pure unit does not include.
constexpr uint32_t kMinAnisotropicCap = 0x00000400;  // D3DPTFILTERCAPS_MINFANISOTROPIC
constexpr uint32_t kMagAnisotropicCap = 0x04000000;  // D3DPTFILTERCAPS_MAGFANISOTROPIC
constexpr uint32_t kFilterLinear = 2;                // D3DTEXF_LINEAR
constexpr uint32_t kFilterAnisotropic = 3;           // D3DTEXF_ANISOTROPIC

}  // namespace

TextureFilters ChooseTextureFilters(uint32_t textureFilterCaps, uint32_t maxAnisotropy) {
    TextureFilters filters;
    // The two directions are tested separately: caps of 0x00000400 alone give linear magnification
    // and anisotropic minification.
    filters.magnification =
        (textureFilterCaps & kMagAnisotropicCap) != 0 ? kFilterAnisotropic : kFilterLinear;
    filters.minification =
        (textureFilterCaps & kMinAnisotropicCap) != 0 ? kFilterAnisotropic : kFilterLinear;
    filters.mip = kFilterLinear;
    filters.maxAnisotropy = maxAnisotropy == 0 ? 1 : maxAnisotropy;
    return filters;
}
