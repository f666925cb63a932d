// The scene driver of the application object: the render-state cache and its setters, the scene
// and sky projections, the scene assembly behind the loading screens, its teardown, and the
// frame routine that draws sky, planet, sun and flare and the fade-in over them.
#include <cmath>
#include <new>
#include <utility>

#include "app/device.h"
#include "app/orbsaver.h"
#include "app/random.h"
#include "flare/sun_flare.h"
#include "gfx/texture.h"
#include "planet/planet.h"
#include "planet/sky.h"
#include "scene/azimuth.h"
#include "scene/frame_math.h"
#include "scene/scene_objects.h"

namespace {

// Builds a full-screen Direct3D 9 scene and draws its frames. BuildScene creates the camera, quad
// buffer and pictures first, because DrawLoadingProgress needs them to report on the slower loads
// that follow; DestroyScene releases the lot. RenderFrame advances the timeline and flight,
// derives one view direction from them, and draws back to front, changing projection between sky
// and planet. Most device states go through a cache that skips values it believes are set, so
// direct device calls mixed in with cached ones have to be followed with care. The quad buffer and
// matrix stack serve both the loading screen and the fade.
constexpr float kSceneFieldOfView = 0.7853981852531433f;  // pi / 4
constexpr float kSkyFieldOfView = 1.2566370964050293f;    // 72 degrees
constexpr float kNearPlane = 0.009999999776482582f;
constexpr float kFarPlane = 300.0f;
constexpr int kSplashTextureId = 235;
constexpr int kBarTextureId = 234;

// Where the matrices are built before they go to the device.
Matrix worldMatrix;
Matrix viewMatrix;
Matrix projectionMatrix;

// Stays true until RenderFrame has run the flight's warm-up and placed the sun, then goes false.
// It belongs to the process and not to an OrbSaver object.
bool firstFrame = true;

// The cast relies on Matrix having the same layout as D3DMATRIX, sixteen consecutive floats, so no
// copy is made. Adding a member to Matrix would break every transform sent from here.
const D3DMATRIX* AsDevice(const Matrix& m) { return reinterpret_cast<const D3DMATRIX*>(&m); }

// A rotation by zero degrees is the identity, so vertices pass to the view transform unchanged.
void SetWorldIdentity() {
    worldMatrix = MatrixRotationY(0.0f);
    device->SetTransform(D3DTS_WORLD, AsDevice(worldMatrix));
}

void SetView(const Vector3& eye, const Vector3& at, const Vector3& up) {
    viewMatrix = MatrixLookAtLH(eye, at, up);
    device->SetTransform(D3DTS_VIEW, AsDevice(viewMatrix));
}

// Writes a loading-screen quad's six corners, two triangles, into the locked quad buffer.
void WriteLoadingQuad(QuadVertex* v, float left, float right, float b, uint32_t colour) {
    // Texture v grows downwards while y grows upwards, so the bottom corners at -b take v 0.99 and
    // the top ones at b take 0.01. The corners without a z offset lie in the quad's own plane; the
    // caller's world matrix moves it into place.
    const QuadVertex corners[6] = {
        {right, -b, 0.0f, colour, 0.99f, 0.99f, {}}, {left, -b, 0.0f, colour, 0.0f, 0.99f, {}},
        {left, b, 0.0f, colour, 0.0f, 0.01f, {}},    {right, -b, 0.0f, colour, 0.99f, 0.99f, {}},
        {left, b, 0.0f, colour, 0.0f, 0.01f, {}},    {right, b, 0.0f, colour, 0.99f, 0.01f, {}},
    };
    // Copying field by field leaves the unused tail of each vertex unwritten; the vertex format
    // does not read it.
    for (int i = 0; i < 6; ++i) {
        v[i].x = corners[i].x;
        v[i].y = corners[i].y;
        v[i].z = corners[i].z;
        v[i].colour = corners[i].colour;
        v[i].u = corners[i].u;
        v[i].v = corners[i].v;
    }
}

// The full-screen fade quad: two triangles at z 0.5 in the given colour; the texture
// coordinates are left as they are.
void WriteFadeQuad(QuadVertex* v, uint32_t colour) {
    // The caller moves the quad one unit deeper, to z 1.5. With a 45-degree field of view the
    // visible half height there is 1.5 x tan(22.5 degrees), about 0.62, so a half height of 1
    // covers it, and a half width of 1.3 covers aspect ratios up to about 2.09.
    constexpr float kHalfWidth = 1.2999999523162842f;
    const float corners[6][2] = {{kHalfWidth, -1.0f}, {-kHalfWidth, -1.0f}, {-kHalfWidth, 1.0f},
                                 {-kHalfWidth, 1.0f}, {kHalfWidth, -1.0f},  {kHalfWidth, 1.0f}};
    for (int i = 0; i < 6; ++i) {
        v[i].x = corners[i][0];
        v[i].y = corners[i][1];
        v[i].z = 0.5f;
        v[i].colour = colour;
    }
}

// Stage 0 colour = texture x diffuse, sent to the device even if the cache believes it has it:
// the sky and planet set stage states behind the cache's back.
void ModulateTextureWithDiffuse(OrbSaver& app) {
    // Overwriting the three cached entries with kForcedState makes the setters below see a
    // difference, so each value really reaches the device.
    for (uint32_t type : {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2})
        *app.stateCache.StageEntry(0, type) = kForcedState;
    app.SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    app.SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    app.SetTextureStageStateCached(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The render-state cache

void OrbSaver::ResetStateCache() { stateCache.Reset(); }

// The lambda holds the device call, so StateCache::Set decides whether it runs at all. It returns
// true when the device accepted the value. The sampler and texture-stage setters work the same way
// with their own tables.
void OrbSaver::SetRenderStateCached(uint32_t state, uint32_t value) {
    StateCache::Set(stateCache.RenderEntry(state), value, [&] {
        return device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value) == D3D_OK;
    });
}

void OrbSaver::SetSamplerStateCached(uint32_t stage, uint32_t type, uint32_t value) {
    StateCache::Set(stateCache.SamplerEntry(stage, type), value, [&] {
        return device->SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(type), value) ==
               D3D_OK;
    });
}

void OrbSaver::SetTextureStageStateCached(uint32_t stage, uint32_t type, uint32_t value) {
    StateCache::Set(stateCache.StageEntry(stage, type), value, [&] {
        return device->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type),
                                            value) == D3D_OK;
    });
}

// ---------------------------------------------------------------------------------------------
// Projections

void OrbSaver::SetProjection(uint16_t sceneWidthIn, uint16_t sceneHeightIn) {
    // Without a device nothing changes, not even the stored scene size.
    if (device == nullptr)
        return;
    SetWorldIdentity();
    // A height of zero would divide by zero in the aspect ratio, so it counts as one.
    const uint16_t h = sceneHeightIn == 0 ? 1 : sceneHeightIn;
    // RenderFrame reads this stored size back on each frame to rebuild both projections, so it has
    // to be set before the first frame.
    sceneWidth = sceneWidthIn;
    sceneHeight = h;
    const float aspect = static_cast<float>(static_cast<double>(sceneWidthIn) / h);
    projectionMatrix = MatrixPerspectiveFovLH(kSceneFieldOfView, aspect, kNearPlane, kFarPlane);
    // The camera object keeps its own aspect ratio; marking it dirty tells it that its derived
    // values are out of date. During the first call from BuildScene the camera already exists.
    if (camera != nullptr) {
        camera->aspect = aspect;
        camera->dirty = true;
    }
    device->SetTransform(D3DTS_PROJECTION, AsDevice(projectionMatrix));
}

// Unlike SetProjection, this leaves the stored size and the camera alone, as the wider angle is
// meant for the sky pass. The scene projection must be set again before anything else is drawn.
void OrbSaver::SetSkyProjection(uint16_t sceneWidthIn, uint16_t sceneHeightIn) {
    if (device == nullptr)
        return;
    SetWorldIdentity();
    const uint16_t h = sceneHeightIn == 0 ? 1 : sceneHeightIn;
    const float aspect = static_cast<float>(static_cast<double>(sceneWidthIn) / h);
    projectionMatrix = MatrixPerspectiveFovLH(kSkyFieldOfView, aspect, kNearPlane, kFarPlane);
    device->SetTransform(D3DTS_PROJECTION, AsDevice(projectionMatrix));
}

// ---------------------------------------------------------------------------------------------
// Scene assembly

bool OrbSaver::BuildScene() {
    // With rendering off there is nothing to build, and that counts as success: the caller gets
    // true while the scene pointers stay as they were.
    if (!rendering)
        return true;

    // Each failure below returns false at once and leaves what was already made in place for
    // DestroyScene to free.
    camera = new (std::nothrow) CCamera();
    if (camera == nullptr)
        return false;
    camera->eye = {0.0f, 5.0f, 0.0f};
    camera->lookAt = {0.0f, 0.0f, 5.0f};
    camera->up = {0.0f, 1.0f, 0.0f};
    camera->aspect = 1.3333300352096558f;
    // These planes belong to the camera object. The matrix sent to the device uses kNearPlane and
    // kFarPlane instead, so changing one pair does not change the other.
    camera->farPlane = 9600.0f;
    camera->nearPlane = 0.10000000149011612f;
    camera->fieldOfView = kSceneFieldOfView;
    camera->dirty = true;

    if (FAILED(device->CreateVertexBuffer(kQuadBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                          kQuadVertexFormat, D3DPOOL_SYSTEMMEM, &quadBuffer,
                                          nullptr))) {
        quadBuffer = nullptr;
        return false;
    }

    SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
    SetRenderStateCached(D3DRS_LIGHTING, FALSE);
    SetRenderStateCached(D3DRS_ZENABLE, D3DZB_TRUE);
    SetRenderStateCached(D3DRS_FOGENABLE, FALSE);
    SetRenderStateCached(D3DRS_ALPHABLENDENABLE, TRUE);
    SetRenderStateCached(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    SetRenderStateCached(D3DRS_DITHERENABLE, TRUE);
    SetRenderStateCached(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    SetRenderStateCached(D3DRS_NORMALIZENORMALS, FALSE);
    SetRenderStateCached(D3DRS_COLORVERTEX, TRUE);

    // Zeroed first, so a failed query reads as an anisotropy of 0, which the next step raises to
    // 1.
    D3DCAPS9 caps = {};
    device->GetDeviceCaps(&caps);
    const uint32_t anisotropy = caps.MaxAnisotropy == 0 ? 1 : caps.MaxAnisotropy;
    for (uint32_t stage = 0; stage < 4; ++stage) {
        SetSamplerStateCached(stage, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC);
        SetSamplerStateCached(stage, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
        SetSamplerStateCached(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        SetSamplerStateCached(stage, D3DSAMP_MAXANISOTROPY, anisotropy);
    }
    SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    SetTextureStageStateCached(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetTextureStageStateCached(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);

    // Both pictures must be loaded before the first DrawLoadingProgress, which binds them.
    for (auto [id, texture] : {std::pair<int, IDirect3DTexture9**>{kSplashTextureId, &splashTexture},
                               std::pair<int, IDirect3DTexture9**>{kBarTextureId, &barTexture}}) {
        if (FAILED(CreateTextureFromResource(device, instance, id, kTextureDefault,
                                             kTextureDefault, kTextureDefault, 0, D3DFMT_A8R8G8B8,
                                             D3DPOOL_DEFAULT, kTextureDefault, kFilterPoint,
                                             texture)))
            return false;
    }

    // The loading quads are drawn under this projection, so it has to precede the first progress
    // screen.
    SetProjection(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    DrawLoadingProgress(6);

    sky = new (std::nothrow) CSky(instance);
    if (sky == nullptr)
        return false;
    sky->Load(sceneDetail);
    DrawLoadingProgress(5);

    planet = new (std::nothrow) CPlanet(instance);
    if (planet == nullptr)
        return false;
    // The planet loads in five parts, counting down, with a screen after each: loading step 5 is
    // followed by screen 4, and step 1 by screen 0. With screens 6 and 5 above, that makes seven.
    for (int step = 5; step >= 1; --step) {
        planet->Load(sceneDetail, step);
        DrawLoadingProgress(step - 1);
    }

    sunFlare = new (std::nothrow) CSunFlare();
    if (sunFlare == nullptr)
        return false;
    sunFlare->Init();
    return true;
}

// Draws and presents a complete frame of its own, so it must not be called between another
// BeginScene and EndScene. Three quads are drawn over one another in array order, since depth
// testing is off; of these, the last depends on step. It needs the quad buffer and matrix stack to
// exist.
void OrbSaver::DrawLoadingProgress(int step) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    device->BeginScene();
    SetWorldIdentity();
    // An eye at the origin looking along +z makes the view an identity, so each quad's x, y and z
    // are view-space positions.
    SetView({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
    SetRenderStateCached(D3DRS_ZENABLE, D3DZB_FALSE);
    SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
    SetSamplerStateCached(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    SetSamplerStateCached(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetFVF(kQuadVertexFormat);
    ModulateTextureWithDiffuse(*this);
    SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    SetTextureStageStateCached(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

    const LoadingQuad quads[3] = {SplashQuad(), BarQuad(), MaskQuad(step)};
    IDirect3DTexture9* textures[3] = {splashTexture, barTexture, nullptr};
    for (int i = 0; i < 3; ++i) {
        void* locked = nullptr;
        // One buffer serves all three quads in turn. Discarding its old contents lets the driver
        // supply fresh memory instead of waiting for the previous draw.
        if (FAILED(quadBuffer->Lock(0, kQuadBufferBytes, &locked, D3DLOCK_DISCARD))) {
            // The scene is closed even on failure, to match BeginScene, but the partial picture is
            // not presented.
            device->EndScene();
            return;
        }
        WriteLoadingQuad(static_cast<QuadVertex*>(locked), quads[i].left, quads[i].right,
                         quads[i].halfHeight, quads[i].colour);
        quadBuffer->Unlock();
        device->SetStreamSource(0, quadBuffer, 0, sizeof(QuadVertex));
        device->SetTexture(0, textures[i]);
        matrixStack->Push();
        matrixStack->Translate(quads[i].x, quads[i].y, quads[i].z);
        device->SetTransform(D3DTS_WORLD, AsDevice(matrixStack->Top()));
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
        // Push and Pop must stay paired: RenderFrame uses the stack's top as its world matrix for
        // screen space.
        matrixStack->Pop();
    }
    SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

// The null tests allow a half-built scene to be torn down after BuildScene fails. Sky, planet and
// flare each get their own Release before the delete, while the device is still there.
void OrbSaver::DestroyScene() {
    rendering = false;
    if (sky != nullptr) {
        sky->Release();
        delete sky;
    }
    if (planet != nullptr) {
        planet->Release();
        delete planet;
    }
    if (sunFlare != nullptr) {
        sunFlare->Release();
        delete sunFlare;
    }
    if (barTexture != nullptr)
        barTexture->Release();
    if (splashTexture != nullptr)
        splashTexture->Release();
    delete camera;
    if (quadBuffer != nullptr)
        quadBuffer->Release();
}

// ---------------------------------------------------------------------------------------------
// The frame routine

void OrbSaver::RenderFrame(double f) {
    // A lost device fails this test, and the show is stopped instead of resetting the device.
    if (FAILED(device->TestCooperativeLevel())) {
        Stop();
        return;
    }
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    device->BeginScene();
    SetWorldIdentity();

    timeline.AdvanceDistance(f);
    timeline.AdvanceAim(f);
    // The first frame runs 180 extra flight steps, 181 in all, so the show opens with the flight
    // already under way.
    if (firstFrame)
        for (int i = 0; i < 180; ++i)
            flight.Advance(f);
    flight.Advance(f);
    Vector3 origin, direction, up;
    flight.GetView(origin, direction, up);
    // A unit vector, so that multiplying it by a distance below gives an offset of exactly that
    // length.
    const Vector3 w = Vec3Normalize(direction);
    const float distance = timeline.cameraDistance;

    // The sun turns slowly for as long as the show runs; the first frame places it afresh.
    if (firstFrame) {
        // The camera sits at -w from the origin. Dropping y keeps its compass direction, which the
        // first sun angle is based on together with a random draw.
        const Vector3 toCamera = Vec3Normalize(Vector3{-w.x, 0.0f, -w.z});
        const float azimuth = AzimuthDegrees(toCamera.x, toCamera.z);
        firstFrame = false;
        sunAngle = WrapSunAngle(FirstSunAngle(RandomDraw(), azimuth));
    } else {
        sunAngle = StepSunAngle(sunAngle, f);
    }

    // Sky.
    SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
    SetRenderStateCached(D3DRS_ALPHABLENDENABLE, FALSE);
    SetRenderStateCached(D3DRS_ZENABLE, D3DZB_FALSE);
    SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
    SetSkyProjection(sceneWidth, sceneHeight);
    // The sky is viewed from a fixed 99 units, not from the camera distance, so it turns with the
    // view but does not grow as the camera moves closer.
    SetView(Vector3{-99.0f * w.x, -99.0f * w.y, -99.0f * w.z}, {0.0f, 0.0f, 0.0f}, up);
    if (sky != nullptr)
        sky->Draw();

    // Planet.
    SetProjection(sceneWidth, sceneHeight);
    // The sky left no depth behind, so the planet covers it wherever it draws.
    SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
    SetRenderStateCached(D3DRS_ZENABLE, D3DZB_TRUE);
    SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetFVF(kQuadVertexFormat);
    ModulateTextureWithDiffuse(*this);
    SetTextureStageStateCached(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetTextureStageStateCached(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetTextureStageStateCached(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // These two go directly to the device, so the cache does not learn of the wrap mode.
    device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);

    const float p = AimScale(distance);
    // Backing away from the origin along the view direction: with w (0, 0, 1) and distance 10 the
    // eye is at (0, 0, -10). The aim offsets then shift the target off the origin in x and y.
    const Vector3 eye{-distance * w.x, -distance * w.y, -distance * w.z};
    const Vector3 lookAt{p * timeline.aimOffsetX, p * timeline.aimOffsetY, 0.0f};
    if (camera != nullptr) {
        camera->eye = eye;
        camera->lookAt = lookAt;
        camera->up = up;
        camera->fieldOfView = kSceneFieldOfView;
        camera->dirty = true;
        camera->Update();
    }
    // Shared with the other drawing parts, so it is refreshed before the planet and flare are
    // drawn.
    viewFrame = MakeViewFrame(eye, lookAt);
    SetView(eye, lookAt, up);
    // Sent directly, so the cache still holds FALSE for blending from the sky pass. The direct
    // FALSE after the planet matches the device to that again, and the cached TRUE before the fade
    // is then seen as a change.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (planet != nullptr)
        planet->Render(distance);

    // Sun and flare.
    device->SetTexture(1, nullptr);
    SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Set again so the sun and flare do not depend on the view the planet left.
    SetView(eye, lookAt, up);
    if (sunFlare != nullptr) {
        SunFlareParams params;
        params.sunAngle = static_cast<float>(sunAngle);
        // Points from the eye to the target and is not normalised.
        params.viewAxis = Vector3{lookAt.x - eye.x, lookAt.y - eye.y, lookAt.z - eye.z};
        params.glowScale = GlowScale(distance);
        sunFlare->Draw(params);
    }

    // Screen space, for the fade quad.
    SetRenderStateCached(D3DRS_ALPHABLENDENABLE, TRUE);
    SetSamplerStateCached(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    SetSamplerStateCached(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTransform(D3DTS_WORLD, AsDevice(matrixStack->Top()));
    // With the eye back at the origin, the fade quad is placed in view space and ignores the
    // flight.
    SetView({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    device->SetTexture(1, nullptr);
    SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetSamplerStateCached(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    SetSamplerStateCached(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    SetRenderStateCached(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetFVF(kQuadVertexFormat);
    SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    if (fadeLevel > 0.0f) {
        SetRenderStateCached(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetTexture(0, nullptr);
        void* locked = nullptr;
        if (FAILED(quadBuffer->Lock(0, kQuadBufferBytes, &locked, 0))) {
            // Leaves without presenting and without lowering fadeLevel, so the same fade step is
            // tried again next frame.
            device->EndScene();
            return;
        }
        WriteFadeQuad(static_cast<QuadVertex*>(locked), FadeColour(fadeLevel));
        quadBuffer->Unlock();
        device->SetStreamSource(0, quadBuffer, 0, sizeof(QuadVertex));
        matrixStack->Push();
        matrixStack->Translate(0.0f, 0.0f, 1.0f);
        device->SetTransform(D3DTS_WORLD, AsDevice(matrixStack->Top()));
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
        matrixStack->Pop();
        // The fade drops per drawn frame, not per unit of f. From a level of 1 it would be drawn
        // on 14 frames, the last at about 0.025, after which the level is negative and the block
        // is skipped.
        fadeLevel -= 0.07500000298023224f;
    }

    SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
    SetRenderStateCached(D3DRS_ZENABLE, D3DZB_TRUE);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}
