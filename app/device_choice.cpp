/*
 * Pure decisions on shader support, multisampling and refresh rate, fed with values the caller has
 * already read; 0 is the fallback for both counts and rates.
 */
#include "app/device_choice.h"

bool PixelShadersTooOld(uint32_t pixelShaderVersion) {
    // The high half is a type tag: 0xFFFF0104 masks to 0x0104, below 2.0.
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
    // With 0 the runtime picks the rate, instead of failing on an unlisted mode.
    return 0;
}
