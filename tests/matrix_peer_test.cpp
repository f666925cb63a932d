// The project's matrix maths and matrix stack against Wine's D3DX on the same inputs.
#include <windows.h>

#include <d3dx9math.h>
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/matrix.h"
#include "tests/d3dx_peer.h"

namespace {

using LookAtFn = D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, const D3DXVECTOR3*, const D3DXVECTOR3*,
                                      const D3DXVECTOR3*);
using PerspectiveFn = D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, FLOAT, FLOAT, FLOAT, FLOAT);
using MultiplyFn = D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, const D3DXMATRIX*, const D3DXMATRIX*);
using RotationYFn = D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, FLOAT);
using RotationAxisFn = D3DXMATRIX*(WINAPI*)(D3DXMATRIX*, const D3DXVECTOR3*, FLOAT);
using NormalizeFn = D3DXVECTOR3*(WINAPI*)(D3DXVECTOR3*, const D3DXVECTOR3*);
using CreateStackFn = HRESULT(WINAPI*)(DWORD, ID3DXMatrixStack**);

// Copies the components in order, so both libraries start from the same floats.
D3DXVECTOR3 Peer(const Vector3& v) {
    return D3DXVECTOR3(v.x, v.y, v.z);
}

// Compares element by element with non-fatal checks, so one call reports every mismatch, and a
// caller carries on to its own cleanup. A NaN on either side fails, because no difference
// involving NaN is within a tolerance.
void ExpectClose(const Matrix& ours, const D3DXMATRIX& theirs, const char* what) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const float a = ours.m[r][c];
            const float b = theirs.m[r][c];
            // Relative above magnitude 1 and absolute below it: an element of 300 may differ by
            // 6e-4, one of 0.003 by 2e-6. Without the floor of 1, elements that should be zero
            // would have to match exactly.
            const float tolerance = 2e-6f * std::fmax(1.0f, std::fabs(b));
            EXPECT_NEAR(a, b, tolerance) << what << " [" << r << "][" << c << "]";
        }
    }
}

class MatrixPeer : public ::testing::Test {
  protected:
    // A fatal failure here makes gtest skip the test body, so the tests can look up functions
    // without checking the DLL again.
    void SetUp() override { ASSERT_TRUE(peer_.loaded()) << "Wine's d3dx9_43.dll is missing"; }
    D3dxPeer peer_;
};

TEST_F(MatrixPeer, LookAtAndNormalize) {
    auto lookAt = peer_.Get<LookAtFn>("D3DXMatrixLookAtLH");
    auto normalize = peer_.Get<NormalizeFn>("D3DXVec3Normalize");
    ASSERT_TRUE(lookAt && normalize);
    // The second case has an up vector that is neither unit length (squared length 0.9729) nor
    // perpendicular to the view, so the basis must be rebuilt and normalized.
    const struct {
        Vector3 eye, at, up;
    } cases[] = {
        {{0, 0, -5}, {0, 0, 0}, {0, 1, 0}},
        {{-2.3f, 0.7f, 1.1f}, {0.2f, -0.1f, 0.05f}, {0.1f, 0.98f, 0.05f}},
        {{3, 3, 3}, {0, 0, 0}, {0, 1, 0}},
        {{0, 5, 0}, {0, 0, 0}, {0, 1, 0}},  // up along the view: both give the same NaNs or zeros
    };
    for (const auto& c : cases) {
        D3DXMATRIX theirs;
        const D3DXVECTOR3 eye = Peer(c.eye), at = Peer(c.at), up = Peer(c.up);
        lookAt(&theirs, &eye, &at, &up);
        const Matrix ours = MatrixLookAtLH(c.eye, c.at, c.up);
        // NaNs are looked for first because ExpectClose would fail on them even when both sides
        // agree. Only the presence of a NaN anywhere in the matrix is compared, not its position.
        bool theirsNan = false;
        bool oursNan = false;
        for (int i = 0; i < 16; ++i) {
            theirsNan = theirsNan || std::isnan(theirs.m[i / 4][i % 4]);
            oursNan = oursNan || std::isnan(ours.m[i / 4][i % 4]);
        }
        EXPECT_EQ(oursNan, theirsNan);
        if (!theirsNan) {
            ExpectClose(ours, theirs, "look-at");
        }

        D3DXVECTOR3 n;
        // The eye positions double as input for normalizing; none is the zero vector.
        const D3DXVECTOR3 in = Peer(c.eye);
        normalize(&n, &in);
        const Vector3 m = Vec3Normalize(c.eye);
        EXPECT_FLOAT_EQ(m.x, n.x);
        EXPECT_FLOAT_EQ(m.y, n.y);
        EXPECT_FLOAT_EQ(m.z, n.z);
    }
}

TEST_F(MatrixPeer, ProjectionRotationAndProducts) {
    auto perspective = peer_.Get<PerspectiveFn>("D3DXMatrixPerspectiveFovLH");
    auto multiply = peer_.Get<MultiplyFn>("D3DXMatrixMultiply");
    auto rotationY = peer_.Get<RotationYFn>("D3DXMatrixRotationY");
    auto rotationAxis = peer_.Get<RotationAxisFn>("D3DXMatrixRotationAxis");
    ASSERT_TRUE(perspective && multiply && rotationY && rotationAxis);

    D3DXMATRIX theirs;
    // The extreme aspect of 800 shrinks the x scale to about 2.414 / 800 = 0.003 at the first
    // field of view.
    for (float aspect : {1.0f, 1280.0f / 720.0f, 800.0f}) {
        perspective(&theirs, 0.7853981852531433f, aspect, 0.009999999776482582f, 300.0f);
        ExpectClose(
            MatrixPerspectiveFovLH(0.7853981852531433f, aspect, 0.009999999776482582f, 300.0f),
            theirs, "perspective");
        perspective(&theirs, 1.2566370964050293f, aspect, 0.01f, 300.0f);
        ExpectClose(MatrixPerspectiveFovLH(1.2566370964050293f, aspect, 0.01f, 300.0f), theirs,
                    "sky perspective");
    }
    for (float angle : {0.0f, 0.3f, -2.0f, 3.14159f, 100.0f}) {
        rotationY(&theirs, angle);
        ExpectClose(MatrixRotationY(angle), theirs, "rotation y");
        // Slightly off unit length (squared length 1.0004), so both sides must treat the axis
        // length alike to match.
        const Vector3 axis = {0.3f, -0.8f, 0.52f};
        const D3DXVECTOR3 peerAxis = Peer(axis);
        rotationAxis(&theirs, &peerAxis, angle);
        ExpectClose(MatrixRotationAxis(axis, angle), theirs, "rotation axis");
    }
    const Matrix a = MatrixRotationAxis({1, 2, 3}, 0.7f);
    const Matrix b = MatrixTranslation(1.5f, -2.0f, 0.25f);
    // The peer gets copies of our matrices, so a difference can come only from the multiplication.
    // The order shows too: a * b keeps the translation row at (1.5, -2, 0.25), while b * a would
    // rotate it.
    D3DXMATRIX pa(&a.m[0][0]), pb(&b.m[0][0]);
    multiply(&theirs, &pa, &pb);
    ExpectClose(MatrixMultiply(a, b), theirs, "multiply");
}

TEST_F(MatrixPeer, StackFollowsTheSameOrder) {
    auto create = peer_.Get<CreateStackFn>("D3DXCreateMatrixStack");
    ASSERT_NE(create, nullptr);
    ID3DXMatrixStack* theirs = nullptr;
    ASSERT_EQ(create(0, &theirs), S_OK);
    MatrixStack ours;

    const Vector3 axis = {0.0f, 1.0f, 0.2f};
    const D3DXVECTOR3 peerAxis = Peer(axis);
    ExpectClose(ours.Top(), *theirs->GetTop(), "base");
    ours.Push();
    theirs->Push();
    // Every call is made on both stacks in step. Translate applies after the current top and
    // RotateAxisLocal before it, so the translation row stays (1, 2, 3) instead of being rotated.
    ours.Translate(1, 2, 3);
    theirs->Translate(1, 2, 3);
    ours.RotateAxisLocal(axis, 0.6f);
    theirs->RotateAxisLocal(&peerAxis, 0.6f);
    ExpectClose(ours.Top(), *theirs->GetTop(), "after translate and rotate");
    ours.Push();
    theirs->Push();
    // Again applied after the top, unrotated: the translation row becomes (0.5, 2, 7).
    ours.Translate(-0.5f, 0, 4);
    theirs->Translate(-0.5f, 0, 4);
    ExpectClose(ours.Top(), *theirs->GetTop(), "nested");
    ours.Pop();
    theirs->Pop();
    ExpectClose(ours.Top(), *theirs->GetTop(), "after pop");
    ours.Pop();
    theirs->Pop();
    ExpectClose(ours.Top(), *theirs->GetTop(), "back to base");
    // Drops the reference from creation while peer_, which the test body cannot outlive, still
    // exists.
    theirs->Release();
}

}  // namespace
