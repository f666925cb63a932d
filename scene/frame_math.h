// The arithmetic of the scene driver that needs no device: the loading screen's quads and its
// filling bar, the aim scale and glow scale that follow the camera's distance, the fade-in
// colour, the sun's first angle and the camera frame published for the sun and flare.
// Units: planet radii for distances, the loading screen's quads in view units 0.5 in front of
// the eye; every value rounded to single precision where the scene keeps floats. Pure.
#pragma once

#include <cstdint>

#include "core/view_frame.h"
#include "gfx/math3d.h"

// What the frame routine's show phase hands to the drawing phases: the flight's view direction
// (unit) and up vector, the camera's distance from the planet's centre, and the camera's eye at
// -distance x direction with its look-at point near the centre.
struct FrameCamera {
    Vector3 direction;
    Vector3 up;
    float distance;
    Vector3 eye;
    Vector3 lookAt;
};

// One quad of the loading screen: corners from left to right and -halfHeight to +halfHeight,
// drawn translated by (x, y, z).
struct LoadingQuad {
    float left, right, halfHeight;
    uint32_t colour;
    float x, y, z;
};

LoadingQuad SplashQuad();
LoadingQuad BarQuad();
// The black mask over the bar's unfilled part: 2w wide with w = (step / 6) x 0.0528, so step 6
// hides the whole bar and step 0 nothing. Steps outside 0..6 are clamped.
LoadingQuad MaskQuad(int step);

// 1 from distance 3.5 on; below, ((d - 1.5) x 0.5) x 0.6 + 0.4 (0.37 at 1.4).
float AimScale(float distance);
// 0.6 - d / 35: 0.56 at 1.4, 0 at 21, negative beyond.
float GlowScale(float distance);
// Black with alpha = fadeLevel x 255, truncated and clamped to 0..255, as 0xAARRGGBB.
uint32_t FadeColour(float fadeLevel);
// The sun's first angle in radians from a draw of the shared generator (0..32767) and the
// azimuth in degrees of the direction from the planet toward the camera: within 140 degrees of
// that azimuth, either way.
double FirstSunAngle(int32_t draw, float azimuthDegrees);
// The sun angle's range, [0, kSunAnglePeriod) radians: five whole turns rather than one. The glow
// quads spin by 8 x angle x a factor in steps of 0.05, so a wrap by one turn would make most of
// them jump; over five turns every spin moves by a whole number of turns (8 x 5 x factor), the
// wrap is invisible, and the angle stays small enough for single precision.
constexpr double kSunAnglePeriod = 10.0 * 3.141592653589793;
// `angle` brought into [0, kSunAnglePeriod).
double WrapSunAngle(double angle);
// One frame's move of the sun: angle - f x 0.0012 (the single-precision constant), wrapped.
double StepSunAngle(double angle, double f);
// The published frame of a camera at `eye` looking at `lookAt`.
ViewFrame MakeViewFrame(const Vector3& eye, const Vector3& lookAt);
