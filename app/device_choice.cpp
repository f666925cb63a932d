#include "app/device_choice.h"

bool PixelShadersTooOld(uint32_t pixelShaderVersion) {
    return (pixelShaderVersion & 0xFFFFu) < 0x0200u;
}

uint32_t ChooseSampleCount(bool antialiasing, const std::function<bool(uint32_t)>& supported) {
    if (!antialiasing)
        return 0;
    if (supported(4))
        return 4;
    if (supported(2))
        return 2;
    return 0;
}

uint32_t ChooseRefreshRate(const DisplayModeInfo* desktop, uint32_t backBufferWidth,
                           uint32_t backBufferHeight, const DisplayModeInfo* modes,
                           size_t modeCount) {
    if (desktop == nullptr || desktop->refreshRate == 0 || modes == nullptr)
        return 0;
    for (size_t i = 0; i < modeCount; ++i) {
        if (modes[i].width == backBufferWidth && modes[i].height == backBufferHeight &&
            modes[i].refreshRate == desktop->refreshRate)
            return desktop->refreshRate;
    }
    return 0;
}

namespace {

// From d3d9caps.h and d3d9types.h, which a pure unit does not include.
constexpr uint32_t kMinAnisotropicCap = 0x00000400;  // D3DPTFILTERCAPS_MINFANISOTROPIC
constexpr uint32_t kMagAnisotropicCap = 0x04000000;  // D3DPTFILTERCAPS_MAGFANISOTROPIC
constexpr uint32_t kFilterLinear = 2;                // D3DTEXF_LINEAR
constexpr uint32_t kFilterAnisotropic = 3;           // D3DTEXF_ANISOTROPIC

}  // namespace

TextureFilters ChooseTextureFilters(uint32_t textureFilterCaps, uint32_t maxAnisotropy) {
    TextureFilters filters;
    filters.magnification =
        (textureFilterCaps & kMagAnisotropicCap) != 0 ? kFilterAnisotropic : kFilterLinear;
    filters.minification =
        (textureFilterCaps & kMinAnisotropicCap) != 0 ? kFilterAnisotropic : kFilterLinear;
    filters.mip = kFilterLinear;
    filters.maxAnisotropy = maxAnisotropy == 0 ? 1 : maxAnisotropy;
    return filters;
}
