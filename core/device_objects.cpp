// The process-wide device objects, apart from the code that makes them, so that drawing code and
// its tests can link against the names alone.
#include "core/device_objects.h"

IDirect3D9* direct3D = nullptr;
IDirect3DDevice9* device = nullptr;
MatrixStack* matrixStack = nullptr;
