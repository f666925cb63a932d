// Small 3-vector maths in single precision, in place of the old D3DX helpers.
//
// Vectors are plain (x, y, z) floats in the left-handed, y-up world of the scene. The functions
// reproduce the D3DX results bit for bit where the scene depends on them: the length is sqrtf of
// the float sum of squares, and normalising divides each component by that float length (a zero
// vector stays zero instead of becoming NaN). Stateless; safe from any thread.
#pragma once

struct Vector3 {
    float x, y, z;
};

float Vec3Length(const Vector3& v);
float Vec3Dot(const Vector3& a, const Vector3& b);
Vector3 Vec3Cross(const Vector3& a, const Vector3& b);

// Unit vector along `v`; the zero vector for a zero-length input.
Vector3 Vec3Normalize(const Vector3& v);
