/*
 * Maps start-up results to what the user is told: DeviceStartError turns a failed device creation
 * into a code, StartErrorShown decides whether that code gets a box, and StartErrorMessage
 * supplies the text.
 */
#include "app/start_error.h"

const char* StartErrorMessage(int32_t code) {
    switch (code) {
        case kStartNoDevice:
            return "Unable to initialize Direct3D. You should update video card drivers.";
        case kStartSceneFailed:
            return "Unable to load textures";
        case kStartNoGeometry:
            return "Unable to load geometry";
        case kStartNoDirect3D:
            return "Unable to create Direct3D object";
        default:
            return "Unknown error";
    }
}

int32_t DeviceStartError(int32_t lastCreateResult) {
    return lastCreateResult == kDeviceNotAvailable ? kStartDesktopHasNoDevice : kStartNoDevice;
}

bool StartErrorShown(int32_t code) {
    // An unlisted code such as 1000 passes this test and so pairs with the fallback text.
    return code != kStartOk && code != kStartDesktopHasNoDevice;
}
