#include "core/scene_objects.h"

CCamera* camera = nullptr;
IDirect3DVertexBuffer9* quadBuffer = nullptr;
ViewFrame viewFrame = {};
double sunAngle = 0.0;
