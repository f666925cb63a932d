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
    // The desktop the run was started on offers no Direct3D device at all (Windows may start a
    // saver on a secure desktop where a HAL device cannot be made): the run ends without a box,
    // which would stay on that desktop, unanswered, until someone came.
    kStartDesktopHasNoDevice = 5,
};

// D3DERR_NOTAVAILABLE, as the device creation returns it.
constexpr int32_t kDeviceNotAvailable = static_cast<int32_t>(0x8876086Au);

// The start error of a device creation that failed for every display, from the main display's
// last answer: "not available" (the whole desktop refuses) ends the run quietly, any other
// failure asks the user to update the video drivers.
int32_t DeviceStartError(int32_t lastCreateResult);

// Whether the start error's box is shown; false for kStartOk and the quiet end.
bool StartErrorShown(int32_t code);

// Text of the message box for a code; every unknown value, 0 included, gives "Unknown error".
const char* StartErrorMessage(int32_t code);

// Caption of every start-up error box.
constexpr const char* kErrorCaption = "Quorvane Screensaver Error";
// Caption of the other boxes of the program.
constexpr const char* kProgramCaption = "Quorvane Screensaver";
