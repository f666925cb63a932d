// 4 x 4 matrix maths and a world-transform matrix stack, in single precision.
//
// Conventions: row vectors and a left-handed, y-up world, as Direct3D 9's fixed-function pipeline
// uses them. A point p = (x, y, z, 1) is transformed as p x M, so a translation lives in row 3
// (m[3][0..2]) and "a then b" is MatrixMultiply(a, b). Angles are in radians; a positive angle
// turns clockwise when looking along the axis towards the origin (the left-handed rule).
//
// The functions follow the long-published formulas for these matrices term by term, so a value the
// scene computes here matches what the old helper library gave, including the degenerate cases:
//  - MatrixLookAtLH with `up` parallel to the view direction: up x z is the zero vector, which
//    normalises to zero (see Vec3Normalize), so the x and y columns are zero and the matrix keeps
//    only the depth along the view direction.
//  - MatrixLookAtLH with `at` equal to `eye`: z, x and y are all zero; the result is zero except
//    m[3][3] = 1.
//  - An `up` that is not perpendicular to the view gives the same matrix as its perpendicular part.
//  - MatrixPerspectiveFovLH with zf == zn divides by zero (infinite or NaN depth terms); callers
//    keep zn < zf.
//  - MatrixRotationAxis with a zero axis: the normalised axis is zero, giving cos(angle) on the
//    diagonal of the 3 x 3 part.
// Stateless except MatrixStack; every function is safe from any thread.
#pragma once

#include <cstddef>
#include <vector>

#include "gfx/math3d.h"

struct Matrix {
    float m[4][4];
};

Matrix MatrixIdentity();

// a x b: transforming by the result is transforming by a, then by b.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);

Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixRotationY(float angle);

// Rotation by `angle` about `axis`, which is normalised first (it need not be unit length).
Matrix MatrixRotationAxis(const Vector3& axis, float angle);

// View matrix of a camera at `eye` looking at `at`, with `up` giving the upward direction.
Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);

// Projection from a vertical field of view `fovy` (radians), `aspect` = width / height and the
// near and far plane distances; depth maps to 0 at zn and 1 at zf.
Matrix MatrixPerspectiveFovLH(float fovy, float aspect, float zn, float zf);

// (x, y, z, 1) x m, divided by nothing: the w of the result is dropped.
Vector3 MatrixTransformPoint(const Matrix& m, const Vector3& p);

// A stack of world transforms. It starts with one entry, the identity, and its base never goes
// away: Pop on a single entry does nothing and reports false. Push copies the top; the operations
// below change only the top. Storage grows on Push and is kept, so a steady Push/Pop pattern in the
// frame loop does not allocate after the first frame.
class MatrixStack {
  public:
    MatrixStack();

    void Push();
    bool Pop();
    void LoadIdentity();
    // Top = top x T(x, y, z): the translation applies after the current transform.
    void Translate(float x, float y, float z);
    // Top = R(axis, angle) x top: the rotation applies in the local frame, before the current one.
    void RotateAxisLocal(const Vector3& axis, float angle);

    const Matrix& Top() const { return stack_.back(); }
    size_t Depth() const { return stack_.size(); }

  private:
    std::vector<Matrix> stack_;
};
