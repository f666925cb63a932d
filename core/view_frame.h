// The camera frame of the current frame, as the frame routine publishes it for the parts that
// draw camera-facing quads: eye and look-at point in world units (planet radii), the unit
// vector back from the look-at point to the eye, and the unbanked up direction. Pure.
#pragma once

#include "gfx/math3d.h"

struct ViewFrame {
    Vector3 eye;
    Vector3 lookAt;
    Vector3 back;  // unit vector from the look-at point toward the eye
    Vector3 up;  // unbanked up, perpendicular to the view; its length is the view's horizontal part
};
