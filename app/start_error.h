// Start-up error codes and the fixed English texts the user sees for them.
// The code is set while the device and the scene come up and reported once by the main loop.
#pragma once

#include <cstdint>

enum StartErrorCode : int32_t {
    kStartOk = 0,
    kStartNoDevice = 1,     // both vertex-processing modes refused
    kStartSceneFailed = 2,  // scene assembly failed
    kStartNoGeometry = 3,   // reserved; nothing sets it
    kStartNoDirect3D = 4,   // no Direct3D object, or no pixel shader 2.0
};

// Text of the message box for a code; every unknown value, 0 included, gives "Unknown error".
const char* StartErrorMessage(int32_t code);

// Caption of every start-up error box.
constexpr const char* kErrorCaption = "Quorvane Screensaver Error";
// Caption of the other boxes of the program.
constexpr const char* kProgramCaption = "Quorvane Screensaver";
