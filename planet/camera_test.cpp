/*
 * Checks the camera's matrices against values worked out by hand, and its dirty flag against
 * fields changed behind its back. Apart from the check of a newly constructed camera, the tests
 * take one shared pose, adjust fields, call Update and compare. Matrices from identical
 * arithmetic, or left untouched, are compared exactly; rounded results get a tolerance.
 */
#include "planet/camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Returned dirty, so the first Update builds the matrices from whatever the fields hold by then.
CCamera StartCamera() {
    CCamera camera;
    camera.eye = {0.0f, 5.0f, 0.0f};
    camera.lookAt = {0.0f, 0.0f, 5.0f};
    camera.up = {0.0f, 1.0f, 0.0f};
    camera.aspect = 1.33333f;
    camera.farPlane = 9600.0f;
    camera.nearPlane = 0.1f;
    camera.fieldOfView = 0.7853982f;
    camera.dirty = true;
    return camera;
}

TEST(Camera, StartsZeroAndClean) {
    CCamera camera;
    EXPECT_FALSE(camera.dirty);
    EXPECT_EQ(camera.eye.x, 0.0f);
    EXPECT_EQ(camera.fieldOfView, 0.0f);
    EXPECT_EQ(camera.viewProjection.m[3][3], 0.0f);
    EXPECT_EQ(camera.view.m[0][0], 0.0f);
}

TEST(Camera, ViewMapsEyeToOriginAndLookAtAlongDepth) {
    CCamera camera = StartCamera();
    camera.Update();
    EXPECT_FALSE(camera.dirty);
    const Vector3 eye = MatrixTransformPoint(camera.view, camera.eye);
    const Vector3 at = MatrixTransformPoint(camera.view, camera.lookAt);
    EXPECT_NEAR(eye.x, 0.0f, 1e-6f);
    EXPECT_NEAR(eye.y, 0.0f, 1e-6f);
    EXPECT_NEAR(eye.z, 0.0f, 1e-6f);
    EXPECT_NEAR(at.x, 0.0f, 1e-5f);
    EXPECT_NEAR(at.y, 0.0f, 1e-5f);
    // The look-at point lands on the depth axis at its distance from the eye: (0, -5, 5) has
    // length sqrt(25 + 25), about 7.07.
    EXPECT_NEAR(at.z, std::sqrt(50.0f), 1e-5f);
    // Projection rows: s / aspect, s, far / (far - near), -near far / (far - near).
    const float s = 1.0f / std::tan(0.7853982f / 2.0f);
    EXPECT_NEAR(camera.projection.m[0][0], s / 1.33333f, 1e-5f);
    EXPECT_NEAR(camera.projection.m[1][1], s, 1e-5f);
    EXPECT_NEAR(camera.projection.m[2][2], 9600.0f / (9600.0f - 0.1f), 1e-6f);
    // This element copies the view depth into w for the perspective divide.
    EXPECT_EQ(camera.projection.m[2][3], 1.0f);
    EXPECT_NEAR(camera.projection.m[3][2], -0.1f * 9600.0f / (9600.0f - 0.1f), 1e-6f);
    const Matrix product = MatrixMultiply(camera.view, camera.projection);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(camera.viewProjection.m[r][c], product.m[r][c]);
}

TEST(Camera, CleanCameraKeepsItsMatrices) {
    CCamera camera = StartCamera();
    camera.Update();
    const Matrix before = camera.viewProjection;
    camera.eye = {3.0f, 1.0f, -2.0f};  // changed without marking it dirty
    camera.fieldOfView = 1.0f;
    // Returns at once, since the first Update cleared the flag.
    camera.Update();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(camera.viewProjection.m[r][c], before.m[r][c]);
}

TEST(Camera, SlantedUpGivesTheSameViewAsItsPerpendicularPart) {
    CCamera straight = StartCamera();
    straight.eye = {0.0f, 0.0f, -3.0f};
    straight.lookAt = {0.0f, 0.0f, 0.0f};
    straight.up = {0.0f, 1.0f, 0.0f};
    // Copied while still dirty, so both cameras build their matrices below.
    CCamera slanted = straight;
    // The view runs along +z, so the 1.5 drops out and the remaining (0, 2, 0) normalises to (0,
    // 1, 0).
    slanted.up = {0.0f, 2.0f, 1.5f};  // leans along the view direction
    straight.Update();
    slanted.Update();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(slanted.view.m[r][c], straight.view.m[r][c], 1e-6f) << r << "," << c;
}

}  // namespace
