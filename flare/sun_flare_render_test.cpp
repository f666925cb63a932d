// The sun and flare pass on a real Direct3D 9 device (Wine's, on a virtual display), with the
// generated sun and flare pictures: where the glow lands, how the planet's limb hides it, where
// the flare elements fall, and what the pass leaves on the device.
#include <windows.h>

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/device_objects.h"
#include "core/scene_objects.h"
#include "flare/flare_table.h"
#include "flare/sun_flare.h"
#include "gfx/matrix.h"
#include "planet/camera.h"
#include "tests/peer_device.h"

// The process-wide objects the shell normally owns; this test is the shell here.
IDirect3D9* direct3D = nullptr;
IDirect3DDevice9* device = nullptr;
MatrixStack* matrixStack = nullptr;

namespace {

constexpr int kSize = 64;  // the peer device's back buffer
constexpr float kFieldOfView = 0.7853981852531433f;
constexpr float kPi = 3.14159265f;
// Pixels per unit of x / z in view space.
const float kPixelScale = (kSize / 2) / std::tan(kFieldOfView / 2);

struct Rgb {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

struct Frame {
    std::vector<uint32_t> texels = std::vector<uint32_t>(kSize * kSize, 0xDEADBEEF);
    Rgb At(int x, int y) const {
        const uint32_t t = texels[y * kSize + x];
        return Rgb{static_cast<int>((t >> 16) & 0xFF), static_cast<int>((t >> 8) & 0xFF),
                   static_cast<int>(t & 0xFF)};
    }
};

// Pixel (x, y) of a world point seen from the camera, x to the right, y down.
struct Pixel {
    float x, y;
};

struct Camera {
    Vector3 eye;
    Vector3 lookAt;
};

class SunFlareRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peer_.ok()) << std::hex << peer_.result();
        device = peer_.device();
        matrixStack = &stack_;
        camera = &camera_;
        ASSERT_EQ(
            device->CreateVertexBuffer(kQuadBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                       kQuadVertexFormat, D3DPOOL_SYSTEMMEM, &quadBuffer, nullptr),
            D3D_OK);
        ASSERT_TRUE(flare_.Init());
    }
    void TearDown() override {
        flare_.Release();
        BuildFlareTable();
        if (quadBuffer != nullptr) {
            quadBuffer->Release();
            quadBuffer = nullptr;
        }
        camera = nullptr;
        matrixStack = nullptr;
        device = nullptr;
    }

    static Matrix View(const Camera& c) {
        return MatrixLookAtLH(c.eye, c.lookAt, Vector3{0.0f, 1.0f, 0.0f});
    }

    static Pixel Project(const Camera& c, const Vector3& world) {
        const Vector3 v = MatrixTransformPoint(View(c), world);
        return Pixel{kSize / 2 + kPixelScale * v.x / v.z, kSize / 2 - kPixelScale * v.y / v.z};
    }

    // A black disc of radius 1 at the origin facing the eye, written to the depth buffer: the
    // planet's silhouette as the sun pass sees it.
    void DrawPlanetStandIn(const Vector3& eye) {
        struct Corner {
            float x, y, z;
            DWORD colour;
        };
        const Vector3 n = Vec3Normalize(eye);
        const Vector3 a = Vec3Normalize(Vec3Cross(n, Vector3{0.0f, 1.0f, 0.0f}));
        const Vector3 b = Vec3Cross(n, a);
        Corner fan[34];
        fan[0] = Corner{0.0f, 0.0f, 0.0f, 0xFF000000};
        for (int i = 0; i <= 32; ++i) {
            const float angle = 2.0f * kPi * static_cast<float>(i) / 32.0f;
            const float c = std::cos(angle), s = std::sin(angle);
            fan[i + 1] =
                Corner{c * a.x + s * b.x, c * a.y + s * b.y, c * a.z + s * b.z, 0xFF000000};
        }
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetTexture(0, nullptr);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(&stack_.Top()));
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 32, fan, sizeof(Corner));
    }

    // One frame: clear, the planet stand-in if asked, then the sun pass as the frame routine
    // calls it (view set, culling off, viewFrame published the same way).
    Frame Render(const Camera& c, float sunAngle, bool planet) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        const Matrix view = View(c);
        const Matrix projection = MatrixPerspectiveFovLH(kFieldOfView, 1.0f, 0.01f, 300.0f);
        device->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(&view));
        device->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(&projection));
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        if (planet) {
            DrawPlanetStandIn(c.eye);
        }
        const Vector3 ahead = Vec3Normalize(
            Vector3{c.lookAt.x - c.eye.x, c.lookAt.y - c.eye.y, c.lookAt.z - c.eye.z});
        const Vector3 side{-ahead.z, 0.0f, ahead.x};
        viewFrame.eye = c.eye;
        viewFrame.lookAt = c.lookAt;
        viewFrame.up = Vec3Cross(side, ahead);
        viewFrame.back = Vector3{-ahead.x, -ahead.y, -ahead.z};
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        const Vector3 axis{c.lookAt.x - c.eye.x, c.lookAt.y - c.eye.y, c.lookAt.z - c.eye.z};
        const float distance = Vec3Length(c.eye);
        flare_.Draw(SunFlareParams{sunAngle, axis, GlowScaleForDistance(distance)});
        device->EndScene();
        return ReadBack();
    }

    Frame ReadBack() {
        Frame frame;
        IDirect3DSurface9* target = nullptr;
        IDirect3DSurface9* copy = nullptr;
        D3DSURFACE_DESC desc = {};
        if (SUCCEEDED(device->GetRenderTarget(0, &target)) && SUCCEEDED(target->GetDesc(&desc)) &&
            SUCCEEDED(device->CreateOffscreenPlainSurface(kSize, kSize, desc.Format,
                                                          D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
            SUCCEEDED(device->GetRenderTargetData(target, copy))) {
            D3DLOCKED_RECT locked;
            if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
                for (int y = 0; y < kSize; ++y) {
                    std::memcpy(&frame.texels[y * kSize],
                                static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch,
                                kSize * 4);
                }
                copy->UnlockRect();
            }
        }
        if (copy != nullptr) {
            copy->Release();
        }
        if (target != nullptr) {
            target->Release();
        }
        return frame;
    }

    PeerDevice peer_;
    MatrixStack stack_;
    CCamera camera_;
    CSunFlare flare_;
};

// The sun (angle pi/2, at (0, 0, 50)) seen from above the planet, 15 degrees right of the view.
Camera ClearView() {
    return Camera{Vector3{0.0f, 4.0f, -10.0f}, Vector3{-16.0f, 0.0f, 50.0f}};
}
constexpr float kSunAhead = kPi / 2;

TEST_F(SunFlareRenderTest, InitLoadsEveryPictureAndReleaseEmptiesTheObject) {
    EXPECT_NE(flare_.haloTexture, nullptr);
    EXPECT_NE(flare_.thickRaysTexture, nullptr);
    EXPECT_NE(flare_.thinRaysTexture, nullptr);
    EXPECT_NE(flare_.sunDiscTexture, nullptr);
    for (int slot = 0; slot < CSunFlare::kElementTextureCount; ++slot) {
        EXPECT_NE(flare_.elementTextures[slot], nullptr) << "slot " << slot;
    }
    EXPECT_NE(flare_.elementBuffer, nullptr);
    EXPECT_EQ(flareElementCount, kFlareTableSize) << "Init builds the flare table";
    // Resource 361 (long rays) is the larger picture, so swapping it with 362 shows here.
    D3DSURFACE_DESC thin = {}, thick = {};
    flare_.thinRaysTexture->GetLevelDesc(0, &thin);
    flare_.thickRaysTexture->GetLevelDesc(0, &thick);
    EXPECT_GT(thin.Width, thick.Width);

    flare_.Release();
    EXPECT_EQ(flare_.haloTexture, nullptr);
    EXPECT_EQ(flare_.elementBuffer, nullptr);
    for (IDirect3DTexture9* texture : flare_.elementTextures) {
        EXPECT_EQ(texture, nullptr);
    }
    flare_.Release();  // a second release finds nothing to do
}

TEST_F(SunFlareRenderTest, GlowIsCentredOnTheSunAndLeavesTheDeviceReadyForTheFrame) {
    const Camera view = ClearView();
    const Frame frame = Render(view, kSunAhead, false);
    const Pixel sun = Project(view, SunPosition(kSunAhead));
    ASSERT_GT(sun.x, 44.0f) << "the sun lies right of the centre";

    int bestX = 0, bestY = 0, best = -1;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (frame.At(x, y).Sum() > best) {
                best = frame.At(x, y).Sum();
                bestX = x;
                bestY = y;
            }
        }
    }
    EXPECT_NEAR(bestX, sun.x, 3.0f);
    EXPECT_NEAR(bestY, sun.y, 3.0f);
    const Rgb atSun = frame.At(static_cast<int>(sun.x), static_cast<int>(sun.y));
    EXPECT_GT(atSun.r, 200) << "the disc is bright and warm";
    EXPECT_GE(atSun.r, atSun.b);
    const Rgb mirrored = frame.At(kSize - 1 - static_cast<int>(sun.x), kSize - 1 - 4);
    EXPECT_LT(mirrored.Sum() * 3, atSun.Sum()) << "far from the sun the sky stays dark";

    struct State {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } const after[] = {
        {D3DRS_ZENABLE, FALSE},
        {D3DRS_ZWRITEENABLE, FALSE},
        {D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    };
    for (const State& s : after) {
        DWORD value = 0xFFFFFFFF;
        device->GetRenderState(s.state, &value);
        EXPECT_EQ(value, s.value) << "render state " << s.state;
    }
    EXPECT_EQ(stack_.Depth(), 1u) << "every Push is matched by a Pop";
}

// Looking straight at the sun from (x, 0, -10), so that the line of sight passes the planet's
// centre at about x * 5 / 6.
Camera TowardsTheSun(float x) {
    return Camera{Vector3{x, 0.0f, -10.0f}, SunPosition(kSunAhead)};
}

TEST_F(SunFlareRenderTest, ThePlanetHidesTheGlowAsTheSunGoesBehindIt) {
    // Only the glow here: the elements pile up on the sun when it is straight ahead.
    flareElementCount = 0;
    struct Case {
        const char* name;
        float eyeX;
        bool planet;
        float visibilityLow, visibilityHigh;  // the case's range of t
        bool sunLit;                          // the sun's pixel
        bool planetLit;                       // anywhere on the planet's disc
    } const cases[] = {
        // Behind the planet: group A is skipped, group B fails the depth test.
        {"behind", 0.6f, true, 0.0f, 0.0f, false, false},
        // The same sun with nothing in front: group B's starbursts and disc show.
        {"behind, nothing in front", 0.6f, false, 0.0f, 0.0f, true, false},
        // At the limb group A's rays and halo spill over the planet, drawn without depth.
        {"at the limb", 1.222f, true, 0.05f, 0.95f, true, true},
        {"clear", 3.6f, true, 1.0f, 1.0f, true, false},
    };
    for (const Case& c : cases) {
        const Camera view = TowardsTheSun(c.eyeX);
        const float m = SunMissDistance(view.eye, SunPosition(kSunAhead));
        ASSERT_GE(SunVisibility(m), c.visibilityLow) << c.name << ", m " << m;
        ASSERT_LE(SunVisibility(m), c.visibilityHigh) << c.name << ", m " << m;

        const Frame frame = Render(view, kSunAhead, c.planet);
        const Pixel sun = Project(view, SunPosition(kSunAhead));
        const Pixel centre = Project(view, Vector3{0.0f, 0.0f, 0.0f});
        const Rgb atSun = frame.At(static_cast<int>(sun.x), static_cast<int>(sun.y));
        // All the light on the planet's disc, keeping a pixel clear of its rim.
        const float rim = kPixelScale * std::tan(std::asin(1.0f / Vec3Length(view.eye)));
        int onPlanet = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                if (std::hypot(x + 0.5f - centre.x, y + 0.5f - centre.y) < rim - 1.0f) {
                    onPlanet += frame.At(x, y).Sum();
                }
            }
        }
        if (c.sunLit) {
            EXPECT_GT(atSun.Sum(), 150) << c.name;
        } else {
            EXPECT_LT(atSun.Sum(), 6) << c.name;
        }
        if (c.planetLit) {
            EXPECT_GT(onPlanet, 300) << c.name;
        } else if (c.planet) {
            EXPECT_LT(onPlanet, 20) << c.name;
        }
    }
}

TEST_F(SunFlareRenderTest, FlareElementsFallOnTheLineFromTheSunThroughTheCentre) {
    const Camera view = ClearView();
    flareElementCount = 0;
    const Frame glowOnly = Render(view, kSunAhead, false);

    const Vector3 ahead = Vec3Normalize(Vector3{
        view.lookAt.x - view.eye.x, view.lookAt.y - view.eye.y, view.lookAt.z - view.eye.z});
    const Vector3 sun = SunPosition(kSunAhead);
    const Vector3 towardsSun =
        Vec3Normalize(Vector3{sun.x - view.eye.x, sun.y - view.eye.y, sun.z - view.eye.z});
    // One white flat disc at a time; its pixels are what the frame gains over the glow alone.
    for (float position : {0.5f, 0.0f, -0.5f, -1.2f}) {
        flareTable[0] = FlareElement{2, 0.1f, position, 1.0f, 1.0f, 1.0f};
        flareElementCount = 1;
        const Frame withElement = Render(view, kSunAhead, false);
        double weight = 0.0, sumX = 0.0, sumY = 0.0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const int gain = withElement.At(x, y).Sum() - glowOnly.At(x, y).Sum();
                if (gain > 0) {
                    weight += gain;
                    sumX += gain * x;
                    sumY += gain * y;
                }
            }
        }
        ASSERT_GT(weight, 100.0) << "the element at " << position << " shows";
        // One unit from the eye: (1 - p) of the way along the view, p towards the sun.
        const float q = 1.0f - position;
        const Pixel expected =
            Project(view, Vector3{view.eye.x + q * ahead.x + position * towardsSun.x,
                                  view.eye.y + q * ahead.y + position * towardsSun.y,
                                  view.eye.z + q * ahead.z + position * towardsSun.z});
        EXPECT_NEAR(sumX / weight, expected.x + 0.5f, 1.5) << position;
        EXPECT_NEAR(sumY / weight, expected.y + 0.5f, 1.5) << position;
    }
    // Position 0 is the middle of the screen; the rest line up with the sun's row.
    EXPECT_NEAR(
        Project(view, Vector3{view.eye.x + ahead.x, view.eye.y + ahead.y, view.eye.z + ahead.z}).x,
        kSize / 2, 0.01f);
}

}  // namespace
