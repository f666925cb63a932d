// CCamera: the viewpoint the planet is drawn from, turned into the view, projection and
// view-projection matrices its shader programs take.
//
// It has no motion of its own. The scene assembly creates one, the frame routine places it every
// frame (eye, look-at point, up, field of view) and marks it dirty, the scene projection gives it
// the back buffer's aspect ratio, and the planet renderer reads the eye, the look-at point and the
// view-projection matrix after Update. Units: planet radii; angles in radians. Matrices are
// row-vector, left-handed (see gfx/matrix.h). One thread.
#pragma once

#include "gfx/math3d.h"
#include "gfx/matrix.h"

class CCamera {
  public:
    CCamera();
    virtual ~CCamera();

    // Rebuilds the three matrices when the dirty flag is set, and clears it; otherwise leaves
    // them as they are, whatever the fields say.
    void Update();

    // Fields, read and written directly by the scene.
    Vector3 eye;
    Vector3 lookAt;
    Vector3 up;  // need not be unit length or perpendicular to the view direction
    float aspect;
    float farPlane;
    float nearPlane;
    float fieldOfView;  // vertical
    bool dirty;
    Matrix view;
    Matrix projection;
    Matrix viewProjection;  // view x projection
};
