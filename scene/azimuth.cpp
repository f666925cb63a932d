#include "scene/azimuth.h"

#include <algorithm>
#include <cmath>

namespace {

// Degrees from the float arc cosine, rounded to float.
float ToDegrees(float radians) {
    return static_cast<float>(radians * 180.0 / 3.14159);
}

float ArcCosine(float x) {
    return static_cast<float>(std::acos(static_cast<double>(x)));
}

}  // namespace

float AzimuthDegrees(float x, float z) {
    const float clamped = std::min(std::max(x, -1.0f), 1.0f);
    if (z >= 0.0f) {
        return ToDegrees(ArcCosine(clamped));
    }
    // Below the x axis the angle is measured from -x and lies in the upper half-turn.
    return static_cast<float>(ToDegrees(ArcCosine(-clamped)) + 180.0);
}
