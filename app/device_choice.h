// Decisions of full-screen device creation that need no device: whether the card's pixel
// shader version is enough for the planet and which multisampling and refresh rate to ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// True when the pixel shader version of the card's capabilities (major version in bits 8-15,
// minor in bits 0-7; the bits above 15 are the shader type and are ignored) is below 2.0.
bool PixelShadersTooOld(uint32_t pixelShaderVersion);

// Samples per pixel to ask for: with antialiasing on, 4 when the device supports them, else 2
// when it supports those, else 0 (none); with antialiasing off always 0, and nothing is asked.
// `supported(n)` answers whether n samples are usable.
uint32_t ChooseSampleCount(bool antialiasing, const std::function<bool(uint32_t)>& supported);

// One display mode as the adapter lists it.
struct DisplayModeInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;  // Hz; 0 means the adapter's default
};

// The refresh rate to create the full-screen device with: the desktop's own rate when the desktop
// mode could be read (`desktop` not null) and the adapter lists a mode of the back buffer's size
// at that rate, so that 120-240 Hz screens keep their rate and the display does not switch mode
// at the start and the end of a run; otherwise 0, the adapter's default.
uint32_t ChooseRefreshRate(const DisplayModeInfo* desktop, uint32_t backBufferWidth,
                           uint32_t backBufferHeight, const DisplayModeInfo* modes,
                           size_t modeCount);
