// The frame routine: one complete picture per call, in fixed phases. The show advances (the
// timeline's walks, the camera flight, the sun), then the sky, the planet, the sun and its flare,
// and while the run is young the black fade-in quad; then the frame ends and is presented. Each
// phase opens with its set-up, kept as tables in the order drivers have always seen it; the sky,
// planet and flare objects then apply their own tables of every state their draws rely on, and
// the fade quad has one too, so no pass depends on what the one before left behind.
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

// The frame's set-up before each pass, in order. Everything goes through the state cache.
constexpr StateSetting kSkySetup[] = {
    RenderState(D3DRS_CULLMODE, D3DCULL_CW),
    RenderState(D3DRS_ALPHABLENDENABLE, FALSE),
    RenderState(D3DRS_ZENABLE, D3DZB_FALSE),
    RenderState(D3DRS_ZWRITEENABLE, FALSE),
};
constexpr StateSetting kPlanetDepthSetup[] = {
    RenderState(D3DRS_ZWRITEENABLE, TRUE),
    RenderState(D3DRS_ZENABLE, D3DZB_TRUE),
    RenderState(D3DRS_CULLMODE, D3DCULL_CCW),
};
// Stage 0 texture x diffuse, stage 1 texture x current, a wrapping normal map.
constexpr StateSetting kPlanetStageSetup[] = {
    StageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE),
    StageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    StageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
    StageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE),
    StageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    StageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT),
    SamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP),
    SamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP),
};
constexpr StateSetting kPlanetBlendSetup[] = {
    RenderState(D3DRS_ALPHABLENDENABLE, TRUE),
    RenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
    RenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
};
constexpr StateSetting kSunSetup[] = {
    NoTexture(1),
    RenderState(D3DRS_CULLMODE, D3DCULL_NONE),
    RenderState(D3DRS_ZENABLE, D3DZB_TRUE),
    RenderState(D3DRS_ALPHABLENDENABLE, FALSE),
    RenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
    RenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
};
// The screen-space set-up: blending by source alpha, no depth, linear filtering on stage 0.
constexpr StateSetting kScreenSpaceSetup[] = {
    RenderState(D3DRS_ALPHABLENDENABLE, TRUE),
    SamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT),
    SamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT),
    StageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
    NoTexture(1),
    StageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE),
    SamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR),
    SamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR),
    RenderState(D3DRS_ZENABLE, D3DZB_FALSE),
    RenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
    RenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
};
// Everything the fade quad is drawn with: black of the fade's alpha blended over the picture,
// both faces, no depth, no texture, fixed function.
constexpr StateSetting kFadeStates[] = {
    RenderState(D3DRS_ALPHABLENDENABLE, TRUE),
    NoTexture(0),
    RenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
    RenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
    RenderState(D3DRS_CULLMODE, D3DCULL_NONE),
    RenderState(D3DRS_ZENABLE, D3DZB_FALSE),
    StageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE),
    StageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    StageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
    StageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
    StageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
    StageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
    NoTexture(1),
    NoShaders(),
};
// Culling and depth back to the scene's defaults for the next frame.
constexpr StateSetting kFrameEnd[] = {
    RenderState(D3DRS_CULLMODE, D3DCULL_CW),
    RenderState(D3DRS_ZENABLE, D3DZB_TRUE),
};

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

// The timeline's walks, the flight (pre-rolled 180 steps on the first frame) and, when this show
// leads it, the sun (placed afresh on the first frame, turning after); then the camera this frame
// looks through.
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
        show.firstFrame = false;
        if (show.leadsSun) {
            const Vector3 toCamera = Vec3Normalize(Vector3{-w.x, 0.0f, -w.z});
            const float azimuth = AzimuthDegrees(toCamera.x, toCamera.z);
            sunAngle = WrapSunAngle(FirstSunAngle(RandomDraw(), azimuth));
        }
    } else if (show.leadsSun) {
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
// through the wide sky projection.
void DrawSkyPass(Show& show, const FrameCamera& view) {
    ApplyShowStates(show, kSkySetup);
    SetSkyProjection(show.sceneWidth, show.sceneHeight);
    const Vector3& w = view.direction;
    SetView(Vector3{-99.0f * w.x, -99.0f * w.y, -99.0f * w.z}, {0.0f, 0.0f, 0.0f}, view.up);
    if (show.sky != nullptr)
        show.sky->Draw();
}

// The planet and its atmosphere through the scene projection. Publishes the camera and the view
// frame the sun pass reads.
void DrawPlanetPass(Show& show, const FrameCamera& view) {
    SetSceneProjection(show, show.sceneWidth, show.sceneHeight);
    ApplyShowStates(show, kPlanetDepthSetup);
    device->SetFVF(kQuadVertexFormat);
    ForgetStageZeroColour(show);
    ApplyShowStates(show, kPlanetStageSetup);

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
    ApplyShowStates(show, kPlanetBlendSetup);
    if (show.planet != nullptr)
        show.planet->Render(view.distance);
}

// The sun's glow and the lens flare, camera-facing quads under the planet's view.
void DrawSunPass(Show& show, const FrameCamera& view) {
    ApplyShowStates(show, kSunSetup);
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

// The screen-space set-up (identity view, the world from the stack), then, while the fade-in
// lasts, a black quad over everything, lighter each frame. False when the quad buffer would not
// lock.
bool DrawFadePass(Show& show) {
    SetWorldFromStack();
    SetScreenView();
    ApplyShowStates(show, kScreenSpaceSetup);
    device->SetFVF(kQuadVertexFormat);
    if (show.fadeLevel <= 0.0f)
        return true;

    ApplyShowStates(show, kFadeStates);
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

void FinishFrame(Show& show, bool present) {
    ApplyShowStates(show, kFrameEnd);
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

void DrawShowPass(Show& show, ShowPass pass, const FrameCamera& view) {
    switch (pass) {
        case ShowPass::Sky:
            DrawSkyPass(show, view);
            break;
        case ShowPass::Planet:
            DrawPlanetPass(show, view);
            break;
        case ShowPass::Sun:
            DrawSunPass(show, view);
            break;
        case ShowPass::Fade:
            DrawFadePass(show);
            break;
    }
}

FrameOutcome DrawShowFrom(Show& show, const FrameCamera& view, bool present) {
    if (FAILED(device->TestCooperativeLevel()))
        return FrameOutcome::DeviceLost;
    BeginFrame();
    return DrawPasses(show, view, present);
}
