// The scene driver's transforms, shared by the projections, the loading screens and the frame:
// the world, view and projection matrices are built here and handed to the device at once. Also
// the forcing of stage 0's colour entries that the loading screens and the planet pass do before
// their tables are applied. Needs the process-wide `device` (and `matrixStack` for
// SetWorldFromStack); main-loop thread only.
#pragma once

#include "gfx/math3d.h"

struct Show;

// The scene's vertical field of view, pi / 4 as a float; the camera gets it too.
constexpr float kSceneFieldOfView = 0.7853981852531433f;

// World = the identity, built as a rotation about y by 0.
void SetWorldIdentity();
// World = the top of the process-wide matrix stack.
void SetWorldFromStack();
// View = LookAt(eye, at, up), left-handed.
void SetView(const Vector3& eye, const Vector3& at, const Vector3& up);
// View = LookAt((0, 0, 0), (0, 0, 1), (0, 1, 0)), the identity: for quads in view space.
void SetScreenView();
// Projection = a left-handed perspective of `fieldOfView` radians (vertical), near 0.01, far 300.
void SetPerspective(float fieldOfView, float aspect);

// Marks stage 0's colour operation and arguments unknown in the cache, so that the next table
// sends them to the device whatever the cache holds. Every stage change goes through the cache
// now, so this only costs three calls; it is kept for the order of calls drivers have always
// seen from the loading screens and the planet pass.
void ForgetStageZeroColour(Show& show);
