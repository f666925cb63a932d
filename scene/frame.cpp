// The frame routine: one complete picture per call, in fixed phases. The show advances (the
// timeline's walks, the camera flight, the sun), then the sky, the planet, the sun and its flare,
// and while the run is young the black fade-in quad; then the frame ends and is presented. Each
// phase opens with the states it sets. The order of every device call is fixed: the sky, planet
// and flare objects rely on what the phase before left behind.
#include "core/device_objects.h"
#include "core/random.h"
#include "core/scene_objects.h"
#include "flare/sun_flare.h"
#include "planet/camera.h"
#include "planet/planet.h"
#include "planet/sky.h"
#include "scene/azimuth.h"
#include "scene/frame_math.h"
#include "scene/scene_transforms.h"
#include "scene/show.h"

namespace {

// The full-screen fade quad: two triangles at z 0.5 in the given colour; the texture
// coordinates are left as they are.
void WriteFadeQuad(QuadVertex* v, uint32_t colour) {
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

// The timeline's walks, the flight (pre-rolled 180 steps on the first frame) and the sun (placed
// afresh on the first frame, turning after); then the camera this frame looks through.
FrameCamera AdvanceShow(Show& show, double f) {
    show.timeline.AdvanceDistance(f);
    show.timeline.AdvanceAim(f);
    if (show.firstFrame)
        for (int i = 0; i < 180; ++i)
            show.flight.Advance(f);
    show.flight.Advance(f);
    Vector3 origin, direction, up;
    show.flight.GetView(origin, direction, up);

    FrameCamera view;
    view.direction = Vec3Normalize(direction);
    view.up = up;
    view.distance = show.timeline.cameraDistance;
    const Vector3& w = view.direction;
    if (show.firstFrame) {
        const Vector3 toCamera = Vec3Normalize(Vector3{-w.x, 0.0f, -w.z});
        const float azimuth = AzimuthDegrees(toCamera.x, toCamera.z);
        show.firstFrame = false;
        sunAngle = WrapSunAngle(FirstSunAngle(RandomDraw(), azimuth));
    } else {
        sunAngle = StepSunAngle(sunAngle, f);
    }
    // The camera sits on the far side of the flight's view direction and aims near the centre,
    // the aim offset shrinking as it comes close.
    const float p = AimScale(view.distance);
    view.eye = Vector3{-view.distance * w.x, -view.distance * w.y, -view.distance * w.z};
    view.lookAt = Vector3{p * show.timeline.aimOffsetX, p * show.timeline.aimOffsetY, 0.0f};
    return view;
}

// The star field on a sphere round the viewer, seen from 99 units back along the view direction
// through the wide sky projection: culled from outside, no blending, no depth.
void DrawSkyPass(Show& show, const FrameCamera& view) {
    SetRenderStateCached(show, D3DRS_CULLMODE, D3DCULL_CW);
    SetRenderStateCached(show, D3DRS_ALPHABLENDENABLE, FALSE);
    SetRenderStateCached(show, D3DRS_ZENABLE, D3DZB_FALSE);
    SetRenderStateCached(show, D3DRS_ZWRITEENABLE, FALSE);
    SetSkyProjection(show.sceneWidth, show.sceneHeight);
    const Vector3& w = view.direction;
    SetView(Vector3{-99.0f * w.x, -99.0f * w.y, -99.0f * w.z}, {0.0f, 0.0f, 0.0f}, view.up);
    if (show.sky != nullptr)
        show.sky->Draw();
}

// The planet and its atmosphere through the scene projection: depth test and writes on, front
// faces only, stage 0 texture x diffuse and stage 1 texture x current, wrapping normal map,
// blending by source alpha. Publishes the camera and the view frame the sun pass reads.
void DrawPlanetPass(Show& show, const FrameCamera& view) {
    SetSceneProjection(show, show.sceneWidth, show.sceneHeight);
    SetRenderStateCached(show, D3DRS_ZWRITEENABLE, TRUE);
    SetRenderStateCached(show, D3DRS_ZENABLE, D3DZB_TRUE);
    SetRenderStateCached(show, D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetFVF(kQuadVertexFormat);
    ModulateTextureWithDiffuse(show);
    SetTextureStageStateCached(show, 1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetTextureStageStateCached(show, 1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetTextureStageStateCached(show, 1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);

    if (camera != nullptr) {
        camera->eye = view.eye;
        camera->lookAt = view.lookAt;
        camera->up = view.up;
        camera->fieldOfView = kSceneFieldOfView;
        camera->dirty = true;
        camera->Update();
    }
    viewFrame = MakeViewFrame(view.eye, view.lookAt);
    SetView(view.eye, view.lookAt, view.up);
    // Straight to the device: the planet changes blending behind the cache's back.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (show.planet != nullptr)
        show.planet->Render(view.distance);
}

// The sun's glow and the lens flare, camera-facing quads under the planet's view: no second
// texture, no culling, depth test on, blending left to the flare (it sets its own additive
// blend). States go straight to the device, as the flare sets them there too.
void DrawSunPass(Show& show, const FrameCamera& view) {
    device->SetTexture(1, nullptr);
    SetRenderStateCached(show, D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    SetView(view.eye, view.lookAt, view.up);
    if (show.sunFlare != nullptr) {
        SunFlareParams params;
        params.sunAngle = static_cast<float>(sunAngle);
        params.viewAxis = Vector3{view.lookAt.x - view.eye.x, view.lookAt.y - view.eye.y,
                                  view.lookAt.z - view.eye.z};
        params.glowScale = GlowScale(view.distance);
        show.sunFlare->Draw(params);
    }
}

// The screen-space set-up (identity view, blending by source alpha, no depth, linear filtering
// on stage 0), then, while the fade-in lasts, a black quad over everything, lighter each frame.
// False when the quad buffer would not lock.
bool DrawFadePass(Show& show) {
    SetRenderStateCached(show, D3DRS_ALPHABLENDENABLE, TRUE);
    SetSamplerStateCached(show, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    SetSamplerStateCached(show, 0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    SetTextureStageStateCached(show, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    SetWorldFromStack();
    SetScreenView();
    device->SetTexture(1, nullptr);
    SetTextureStageStateCached(show, 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetSamplerStateCached(show, 0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    SetSamplerStateCached(show, 0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    SetRenderStateCached(show, D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetFVF(kQuadVertexFormat);
    SetRenderStateCached(show, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetRenderStateCached(show, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (show.fadeLevel <= 0.0f)
        return true;

    SetRenderStateCached(show, D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetTexture(0, nullptr);
    void* locked = nullptr;
    if (FAILED(quadBuffer->Lock(0, kQuadBufferBytes, &locked, 0)))
        return false;
    WriteFadeQuad(static_cast<QuadVertex*>(locked), FadeColour(show.fadeLevel));
    quadBuffer->Unlock();
    device->SetStreamSource(0, quadBuffer, 0, sizeof(QuadVertex));
    matrixStack->Push();
    matrixStack->Translate(0.0f, 0.0f, 1.0f);
    SetWorldFromStack();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    matrixStack->Pop();
    show.fadeLevel -= 0.07500000298023224f;
    return true;
}

// Culling and depth back to the scene's defaults for the next frame, then present.
void FinishFrame(Show& show, bool present) {
    SetRenderStateCached(show, D3DRS_CULLMODE, D3DCULL_CW);
    SetRenderStateCached(show, D3DRS_ZENABLE, D3DZB_TRUE);
    device->EndScene();
    if (present)
        device->Present(nullptr, nullptr, nullptr, nullptr);
}

// The passes from `view`, inside a scene already begun with the world at the identity.
FrameOutcome DrawPasses(Show& show, const FrameCamera& view, bool present) {
    DrawSkyPass(show, view);
    DrawPlanetPass(show, view);
    DrawSunPass(show, view);
    if (!DrawFadePass(show)) {
        device->EndScene();  // the quad buffer would not lock: this frame is not shown
        return FrameOutcome::NotPresented;
    }
    FinishFrame(show, present);
    return present ? FrameOutcome::Presented : FrameOutcome::NotPresented;
}

void BeginFrame() {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    device->BeginScene();
    SetWorldIdentity();
}

}  // namespace

FrameOutcome RenderShowFrame(Show& show, double f) {
    if (FAILED(device->TestCooperativeLevel()))
        return FrameOutcome::DeviceLost;
    BeginFrame();
    const FrameCamera view = AdvanceShow(show, f);
    return DrawPasses(show, view, true);
}

FrameOutcome DrawShowFrom(Show& show, const FrameCamera& view, bool present) {
    if (FAILED(device->TestCooperativeLevel()))
        return FrameOutcome::DeviceLost;
    BeginFrame();
    return DrawPasses(show, view, present);
}
