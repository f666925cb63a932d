/*
 * Turns plain scene numbers into the quads, scales, colours, angles and vectors that drawing
 * needs. No function keeps state, so the caller carries the sun's angle from call to call:
 * FirstSunAngle may return a negative angle, WrapSunAngle brings it into range, and StepSunAngle
 * lowers and rewraps it.
 */
#include "scene/frame_math.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kBarCentreY = -0.11999999731779099f;
constexpr float kBarHalfHeight = 0.003750000149011612f;
constexpr float kQuadDepth = 0.5f;

}  // namespace

LoadingQuad SplashQuad() {
    return {-0.1224f, 0.1224f, 0.12f, 0xFFFFFFFFu, 0.0f, 0.0f, kQuadDepth};
}

LoadingQuad BarQuad() {
    return {-0.06f, 0.06f, kBarHalfHeight, 0xFFFFFFFFu, 0.0f, kBarCentreY, kQuadDepth};
}

LoadingQuad MaskQuad(int step) {
    const int clamped = std::clamp(step, 0, 6);
    const float fraction = static_cast<float>(clamped) / 6.0f;
    const float w = fraction * 0.052800003439188004f;
    // The right edge is at local 0, so x pins it at 0.0536 and only the left edge moves: step 3
    // gives w = 0.0264 and a left edge at 0.0536 - 0.0528 = 0.0008.
    return {-2.0f * w,           0.0f,        kBarHalfHeight, 0xFF000000u,
            0.0536000020802021f, kBarCentreY, kQuadDepth};
}

float AimScale(float distance) {
    if (distance >= 3.5f)
        return 1.0f;
    // The slope meets the constant branch without a jump: at 3.5 it gives 2 x 0.5 x 0.6 + 0.4 = 1.
    const float offset = static_cast<float>(static_cast<double>(distance) - 1.5);
    const float half = offset * 0.5f;
    const float scaled = half * 0.6f;
    return scaled + 0.4f;
}

float GlowScale(float distance) {
    return static_cast<float>(0.6 - static_cast<double>(distance) / 35.0);
}

uint32_t FadeColour(float fadeLevel) {
    const float scaled = fadeLevel * 255.0f;
    const int alpha = std::clamp(static_cast<int>(scaled), 0, 255);
    return static_cast<uint32_t>(alpha) << 24;
}

double FirstSunAngle(int32_t draw, float azimuthDegrees) {
    const float degrees = static_cast<float>(static_cast<double>(draw) * 280.0 / 32767.0 +
                                             (static_cast<double>(azimuthDegrees) - 140.0));
    return static_cast<double>(degrees) * 3.14159 / 180.0;
}

double WrapSunAngle(double angle) {
    // fmod keeps the sign of its first argument, so -0.0012 stays negative here and is then lifted
    // by one period to about 31.4147.
    double wrapped = std::fmod(angle, kSunAnglePeriod);
    if (wrapped < 0.0)
        wrapped += kSunAnglePeriod;
    if (wrapped >= kSunAnglePeriod)  // -tiny + period can round up to the period
        wrapped = 0.0;
    return wrapped;
}

double StepSunAngle(double angle, double f) {
    return WrapSunAngle(angle - f * static_cast<double>(0.0012f));
}

ViewFrame MakeViewFrame(const Vector3& eye, const Vector3& lookAt) {
    const Vector3 n = Vec3Normalize(Vector3{lookAt.x - eye.x, lookAt.y - eye.y, lookAt.z - eye.z});
    // Not normalised, so up gets the length of n's horizontal part; a view straight up or down
    // gives a zero up.
    const Vector3 side{-n.z, 0.0f, n.x};  // n x (0, 1, 0)
    ViewFrame frame;
    frame.eye = eye;
    frame.lookAt = lookAt;
    frame.back = Vec3Normalize(Vector3{eye.x - lookAt.x, eye.y - lookAt.y, eye.z - lookAt.z});
    frame.up = Vec3Cross(side, n);
    return frame;
}
