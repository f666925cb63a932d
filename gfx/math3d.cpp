/*
 * Computes length, dot product, cross product and unit vector straight from the arguments.
 */
#include "gfx/math3d.h"

#include <cmath>

float Vec3Length(const Vector3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float Vec3Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The order of the arguments matters: x cross y gives +z, y cross x gives -z.
Vector3 Vec3Cross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3 Vec3Normalize(const Vector3& v) {
    const float length = Vec3Length(v);
    // Exact comparison: a tiny nonzero length is still divided by.
    if (length == 0.0f) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    return Vector3{v.x / length, v.y / length, v.z / length};
}
