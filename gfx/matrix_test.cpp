#include "gfx/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTolerance = 1e-5f;

Matrix FromRows(std::initializer_list<float> values) {
    Matrix m{};
    int i = 0;
    for (float v : values) {
        m.m[i / 4][i % 4] = v;
        ++i;
    }
    return m;
}

void ExpectMatrixNear(const Matrix& actual, const Matrix& expected, float tolerance = kTolerance) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance)
                << "at [" << r << "][" << c << "]";
        }
    }
}

void ExpectPointNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

TEST(Matrix, MultiplyIsRowTimesColumnInOrder) {
    const Matrix a = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // b reverses the columns of whatever stands on its left.
    const Matrix b = FromRows({0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0});
    ExpectMatrixNear(MatrixMultiply(a, b),
                     FromRows({4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 16, 15, 14, 13}));
    ExpectMatrixNear(MatrixMultiply(b, a),
                     FromRows({13, 14, 15, 16, 9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}));
    ExpectMatrixNear(MatrixMultiply(a, MatrixIdentity()), a);
}

TEST(Matrix, RotationsAndTranslationMovePointsAsWorkedByHand) {
    ExpectPointNear(MatrixTransformPoint(MatrixTranslation(1, 2, 3), {0, 0, 0}), {1, 2, 3});
    // Left-handed: a quarter turn about +y takes +x to -z and +z to +x.
    ExpectPointNear(MatrixTransformPoint(MatrixRotationY(kPi / 2), {1, 0, 0}), {0, 0, -1});
    ExpectPointNear(MatrixTransformPoint(MatrixRotationY(kPi / 2), {0, 0, 1}), {1, 0, 0});
    // A third of a turn about (1, 1, 1) cycles the axes x -> y -> z.
    const Matrix cycle = MatrixRotationAxis({1, 1, 1}, 2 * kPi / 3);
    ExpectPointNear(MatrixTransformPoint(cycle, {1, 0, 0}), {0, 1, 0});
    ExpectPointNear(MatrixTransformPoint(cycle, {0, 1, 0}), {0, 0, 1});
    // The axis is normalised first, so its length does not matter.
    ExpectMatrixNear(MatrixRotationAxis({0, 2.5f, 0}, 0.7f), MatrixRotationY(0.7f));
    // Translate, then rotate: a x b applies a first.
    const Matrix both = MatrixMultiply(MatrixTranslation(1, 2, 3), MatrixRotationY(kPi / 2));
    ExpectPointNear(MatrixTransformPoint(both, {1, 0, 0}), {3, 2, -2});
}

TEST(Matrix, LookAtFromTheSceneStartingCamera) {
    const Vector3 eye{0, 5, 0};
    const Vector3 at{0, 0, 5};
    const Matrix view = MatrixLookAtLH(eye, at, {0, 1, 0});
    const float h = std::sqrt(0.5f);
    // z = (0, -h, h), x = (1, 0, 0), y = z x x = (0, h, h), worked by hand.
    ExpectMatrixNear(view, FromRows({1, 0, 0, 0,   //
                                     0, h, -h, 0,  //
                                     0, h, h, 0,   //
                                     0, -5 * h, 5 * h, 1}));
    ExpectPointNear(MatrixTransformPoint(view, eye), {0, 0, 0});
    ExpectPointNear(MatrixTransformPoint(view, at), {0, 0, std::sqrt(50.0f)});
}

TEST(Matrix, LookAtUsesOnlyThePerpendicularPartOfUp) {
    const Vector3 eye{0, 5, 0};
    const Vector3 at{0, 0, 5};
    const Matrix expected = MatrixLookAtLH(eye, at, {0, 0.5f, 0.5f});  // perpendicular to the view
    ExpectMatrixNear(MatrixLookAtLH(eye, at, {0, 1, 0}), expected);
    ExpectMatrixNear(MatrixLookAtLH(eye, at, {0, 7, 0}), expected);
}

TEST(Matrix, LookAtDegenerateCasesFollowTheFormulas) {
    // Up along the view: up x z is zero, so the x and y columns vanish and only depth is kept.
    ExpectMatrixNear(MatrixLookAtLH({0, 0, -2}, {0, 0, 3}, {0, 0, 4}),
                     FromRows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1}), 0.0f);
    // A zero up vector does the same.
    ExpectMatrixNear(MatrixLookAtLH({0, 0, -2}, {0, 0, 3}, {0, 0, 0}),
                     FromRows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1}), 0.0f);
    // Eye on the look-at point: no direction at all, only m[3][3] survives; nothing is NaN.
    ExpectMatrixNear(MatrixLookAtLH({1, 2, 3}, {1, 2, 3}, {0, 1, 0}),
                     FromRows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), 0.0f);
}

TEST(Matrix, PerspectiveFromVerticalFieldOfView) {
    // fovy 90 degrees: cot(45 degrees) = 1; aspect 2 halves x.
    ExpectMatrixNear(MatrixPerspectiveFovLH(kPi / 2, 2.0f, 1.0f, 3.0f),
                     FromRows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0}));
    // The scene's values: cot(pi / 8) = 1 + sqrt(2).
    const Matrix scene = MatrixPerspectiveFovLH(kPi / 4, 1.33333f, 0.1f, 9600.0f);
    EXPECT_NEAR(scene.m[1][1], 1.0f + std::sqrt(2.0f), kTolerance);
    EXPECT_NEAR(scene.m[0][0], (1.0f + std::sqrt(2.0f)) / 1.33333f, kTolerance);
    // Depth after the divide by w (= z): 0 on the near plane, 1 on the far plane.
    for (float z : {0.1f, 9600.0f}) {
        const float depth = (z * scene.m[2][2] + scene.m[3][2]) / z;
        EXPECT_NEAR(depth, z < 1 ? 0.0f : 1.0f, 1e-4f);
    }
}

TEST(MatrixStack, PushCopiesPopRestoresAndTheBaseStays) {
    MatrixStack stack;
    ExpectMatrixNear(stack.Top(), MatrixIdentity(), 0.0f);
    EXPECT_FALSE(stack.Pop());
    EXPECT_EQ(stack.Depth(), 1u);

    stack.Translate(1, 2, 3);
    const Matrix base = stack.Top();
    stack.Push();
    ExpectMatrixNear(stack.Top(), base, 0.0f);
    stack.Translate(4, 0, 0);
    ExpectPointNear(MatrixTransformPoint(stack.Top(), {0, 0, 0}), {5, 2, 3});
    EXPECT_TRUE(stack.Pop());
    ExpectMatrixNear(stack.Top(), base, 0.0f);

    stack.LoadIdentity();
    ExpectMatrixNear(stack.Top(), MatrixIdentity(), 0.0f);
}

TEST(MatrixStack, TranslateAppliesAfterAndRotateLocalBefore) {
    MatrixStack stack;
    stack.RotateAxisLocal({0, 1, 0}, kPi / 2);
    stack.Translate(1, 0, 0);  // top = R x T: rotate, then move
    ExpectPointNear(MatrixTransformPoint(stack.Top(), {1, 0, 0}), {1, 0, -1});

    stack.LoadIdentity();
    stack.Translate(1, 0, 0);
    stack.RotateAxisLocal({0, 3, 0}, kPi / 2);  // top = R x T again, whatever the order of calls
    ExpectPointNear(MatrixTransformPoint(stack.Top(), {1, 0, 0}), {1, 0, -1});
    ExpectPointNear(MatrixTransformPoint(stack.Top(), {0, 0, 1}), {2, 0, 0});
}

}  // namespace
