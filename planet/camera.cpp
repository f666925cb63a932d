/*
 * Turns the camera's plain fields into matrices on demand: a new camera is all zero and clean, so
 * Update does nothing until a caller fills the fields and sets dirty.
 */
#include "planet/camera.h"

#include <cstring>

CCamera::CCamera()
    : eye{0.0f, 0.0f, 0.0f},
      lookAt{0.0f, 0.0f, 0.0f},
      up{0.0f, 0.0f, 0.0f},
      aspect(0.0f),
      farPlane(0.0f),
      nearPlane(0.0f),
      fieldOfView(0.0f),
      dirty(false) {
    std::memset(&view, 0, sizeof view);
    std::memset(&projection, 0, sizeof projection);
    std::memset(&viewProjection, 0, sizeof viewProjection);
}

CCamera::~CCamera() = default;

void CCamera::Update() {
    if (!dirty)
        return;
    dirty = false;
    projection = MatrixPerspectiveFovLH(fieldOfView, aspect, nearPlane, farPlane);
    view = MatrixLookAtLH(eye, lookAt, up);
    // Needs both matrices above rebuilt first.
    viewProjection = MatrixMultiply(view, projection);
}
