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
