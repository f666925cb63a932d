// The full-screen device's own texts; the device objects themselves are in
// core/device_objects.h, shared by every drawing part.
#pragma once

#include "core/device_objects.h"

// The warning shown when the card has no pixel shader 2.0 (the text ends with a blank).
constexpr const char* kOldShaderWarning =
    "Screensaver requires videocard with Pixel Shader v2.0 support and will not work on this "
    "computer ";
constexpr const char* kOldShaderCaption = "Warning";
