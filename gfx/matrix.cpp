/*
 * Builds 4 x 4 transforms by value and keeps a stack of them. Each builder starts from the
 * identity or from zeros and fills in the cells that differ. MatrixStack holds its current
 * transform at the back of a vector and changes it by multiplying with a freshly built matrix, on
 * the right in Translate and on the left in RotateAxisLocal.
 */
#include "gfx/matrix.h"

#include <cmath>

Matrix MatrixIdentity() {
    Matrix r{};
    for (int i = 0; i < 4; ++i) {
        r.m[i][i] = 1.0f;
    }
    return r;
}

Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
    // The product is built in a local, so a caller may assign it over one of the operands, as
    // MatrixStack does with its top.
    Matrix r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

Matrix MatrixTranslation(float x, float y, float z) {
    Matrix r = MatrixIdentity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix MatrixRotationY(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix r = MatrixIdentity();
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Matrix MatrixRotationAxis(const Vector3& axis, float angle) {
    const Vector3 v = Vec3Normalize(axis);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // For the axis (0, 1, 0) the terms reduce to MatrixRotationY: m[1][1] = t + c = 1, m[2][0] = s
    // and m[0][2] = -s.
    const float t = 1.0f - c;
    Matrix r = MatrixIdentity();
    r.m[0][0] = t * v.x * v.x + c;
    r.m[1][0] = t * v.x * v.y - s * v.z;
    r.m[2][0] = t * v.x * v.z + s * v.y;
    r.m[0][1] = t * v.y * v.x + s * v.z;
    r.m[1][1] = t * v.y * v.y + c;
    r.m[2][1] = t * v.y * v.z - s * v.x;
    r.m[0][2] = t * v.z * v.x - s * v.y;
    r.m[1][2] = t * v.z * v.y + s * v.x;
    r.m[2][2] = t * v.z * v.z + c;
    return r;
}

Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
    const Vector3 zaxis = Vec3Normalize(Vector3{at.x - eye.x, at.y - eye.y, at.z - eye.z});
    const Vector3 xaxis = Vec3Normalize(Vec3Cross(up, zaxis));
    // Needs no normalising when zaxis and xaxis are perpendicular unit vectors, since their cross
    // product then has length 1.
    const Vector3 yaxis = Vec3Cross(zaxis, xaxis);
    Matrix r{};
    r.m[0][0] = xaxis.x;
    r.m[1][0] = xaxis.y;
    r.m[2][0] = xaxis.z;
    r.m[0][1] = yaxis.x;
    r.m[1][1] = yaxis.y;
    r.m[2][1] = yaxis.z;
    r.m[0][2] = zaxis.x;
    r.m[1][2] = zaxis.y;
    r.m[2][2] = zaxis.z;
    // Moves the eye to the origin, measured along the camera's axes. With the eye at (0, 0, -2)
    // looking along +z, m[3][2] is 2 and the eye's depth is -2 + 2 = 0.
    r.m[3][0] = -Vec3Dot(xaxis, eye);
    r.m[3][1] = -Vec3Dot(yaxis, eye);
    r.m[3][2] = -Vec3Dot(zaxis, eye);
    r.m[3][3] = 1.0f;
    return r;
}

Matrix MatrixPerspectiveFovLH(float fovy, float aspect, float zn, float zf) {
    const float yScale = 1.0f / std::tan(fovy / 2.0f);
    const float xScale = yScale / aspect;
    Matrix r{};
    r.m[0][0] = xScale;
    r.m[1][1] = yScale;
    r.m[2][2] = zf / (zf - zn);
    // Copies the view depth z into w for the later perspective divide. With zn = 1 and zf = 3 the
    // depth is (1.5z - 1.5) / z, which is 0 at z = 1 and 1 at z = 3.
    r.m[2][3] = 1.0f;
    r.m[3][2] = -zn * zf / (zf - zn);
    return r;
}

Vector3 MatrixTransformPoint(const Matrix& m, const Vector3& p) {
    return Vector3{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                   p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                   p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

MatrixStack::MatrixStack() : stack_{MatrixIdentity()} {}

void MatrixStack::Push() {
    // Copy first: push_back of a reference into the vector itself would dangle on growth.
    const Matrix top = stack_.back();
    stack_.push_back(top);
}

bool MatrixStack::Pop() {
    // The last entry is kept because the other methods call back(), which needs a non-empty
    // vector.
    if (stack_.size() <= 1) {
        return false;
    }
    stack_.pop_back();
    return true;
}

void MatrixStack::LoadIdentity() {
    stack_.back() = MatrixIdentity();
}

void MatrixStack::Translate(float x, float y, float z) {
    stack_.back() = MatrixMultiply(stack_.back(), MatrixTranslation(x, y, z));
}

void MatrixStack::RotateAxisLocal(const Vector3& axis, float angle) {
    stack_.back() = MatrixMultiply(MatrixRotationAxis(axis, angle), stack_.back());
}
