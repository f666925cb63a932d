/*
 * Defines the shared scene objects and reads or replaces a display's three pointers as plain
 * copies, without AddRef or Release.
 */
#include "core/scene_objects.h"

CCamera* camera = nullptr;
IDirect3DVertexBuffer9* quadBuffer = nullptr;
ViewFrame viewFrame = {};
double sunAngle = 0.0;

DisplayBinding CurrentDisplayBinding() {
    return DisplayBinding{device, camera, quadBuffer};
}

void BindDisplay(const DisplayBinding& binding) {
    device = binding.device;
    camera = binding.camera;
    quadBuffer = binding.quadBuffer;
}
