// Which texture filters the scene samples with, from the card's caps: a decision that needs no
// device, so it is tested natively.
#pragma once

#include <cstdint>

// The filters as D3DTEXF_* numbers, and the anisotropy.
struct TextureFilters {
    uint32_t magnification;
    uint32_t minification;
    uint32_t mip;
    uint32_t maxAnisotropy;
};

// Anisotropic magnification and minification each where the card's texture filter caps
// (D3DPTFILTERCAPS_* bits) offer it, linear where they do not: a filter the card lacks is an
// invalid state. Linear mip filtering; the card's maximum anisotropy, at least 1.
TextureFilters ChooseTextureFilters(uint32_t textureFilterCaps, uint32_t maxAnisotropy);
