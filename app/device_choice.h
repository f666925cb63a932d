// Decisions of full-screen device creation that need no device: whether the card's pixel
// shader version is enough for the planet, and which multisampling to ask for.
#pragma once

#include <cstdint>
#include <functional>

// True when the pixel shader version of the card's capabilities (major version in bits 8-15,
// minor in bits 0-7; the bits above 15 are the shader type and are ignored) is below 2.0.
bool PixelShadersTooOld(uint32_t pixelShaderVersion);

// Samples per pixel to ask for: with antialiasing on, 4 when the device supports them, else 2
// when it supports those, else 0 (none); with antialiasing off always 0, and nothing is asked.
// `supported(n)` answers whether n samples are usable.
uint32_t ChooseSampleCount(bool antialiasing, const std::function<bool(uint32_t)>& supported);
