// The scene assembly: the camera, the screen-quad buffer, the initial states, the loading
// screen's pictures, then the sky, the planet in five steps and the sun and flare, with a loading
// screen between the steps; and the teardown that frees all of it.
#include <new>
#include <utility>

#include "core/device_objects.h"
#include "core/scene_objects.h"
#include "flare/sun_flare.h"
#include "gfx/release.h"
#include "gfx/texture.h"
#include "planet/camera.h"
#include "planet/planet.h"
#include "planet/sky.h"
#include "resources/resource_ids.h"
#include "scene/frame_math.h"
#include "scene/scene_transforms.h"
#include "scene/show.h"
#include "scene/texture_filters.h"

namespace {

// The detail level handed to the sky and planet loaders.
constexpr int sceneDetail = 3;

// The camera before the first frame moves it.
bool CreateSceneCamera() {
    camera = new (std::nothrow) CCamera();
    if (camera == nullptr)
        return false;
    camera->eye = {0.0f, 5.0f, 0.0f};
    camera->lookAt = {0.0f, 0.0f, 5.0f};
    camera->up = {0.0f, 1.0f, 0.0f};
    camera->aspect = 1.3333300352096558f;
    camera->farPlane = 9600.0f;
    camera->nearPlane = 0.10000000149011612f;
    camera->fieldOfView = kSceneFieldOfView;
    camera->dirty = true;
    return true;
}

bool CreateQuadBuffer() {
    if (FAILED(device->CreateVertexBuffer(kQuadBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                          kQuadVertexFormat, D3DPOOL_SYSTEMMEM, &quadBuffer,
                                          nullptr))) {
        quadBuffer = nullptr;
        return false;
    }
    return true;
}

// Writes a loading-screen quad's six corners, two triangles, into the locked quad buffer.
void WriteLoadingQuad(QuadVertex* v, float left, float right, float b, uint32_t colour) {
    const QuadVertex corners[6] = {
        {right, -b, 0.0f, colour, 0.99f, 0.99f, {}}, {left, -b, 0.0f, colour, 0.0f, 0.99f, {}},
        {left, b, 0.0f, colour, 0.0f, 0.01f, {}},    {right, -b, 0.0f, colour, 0.99f, 0.99f, {}},
        {left, b, 0.0f, colour, 0.0f, 0.01f, {}},    {right, b, 0.0f, colour, 0.99f, 0.01f, {}},
    };
    for (int i = 0; i < 6; ++i) {
        v[i].x = corners[i].x;
        v[i].y = corners[i].y;
        v[i].z = corners[i].z;
        v[i].colour = corners[i].colour;
        v[i].u = corners[i].u;
        v[i].v = corners[i].v;
    }
}

// One quad of the loading screen; false when the quad buffer would not lock.
bool DrawLoadingQuad(const LoadingQuad& quad, IDirect3DTexture9* texture) {
    void* locked = nullptr;
    if (FAILED(quadBuffer->Lock(0, kQuadBufferBytes, &locked, D3DLOCK_DISCARD)))
        return false;
    WriteLoadingQuad(static_cast<QuadVertex*>(locked), quad.left, quad.right, quad.halfHeight,
                     quad.colour);
    quadBuffer->Unlock();
    device->SetStreamSource(0, quadBuffer, 0, sizeof(QuadVertex));
    device->SetTexture(0, texture);
    matrixStack->Push();
    matrixStack->Translate(quad.x, quad.y, quad.z);
    SetWorldFromStack();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    matrixStack->Pop();
    return true;
}

// A scene object: its own Release, then freed.
template <typename T>
void FreeSceneObject(T*& object) {
    if (object != nullptr) {
        object->Release();
        delete object;
        object = nullptr;
    }
}

// Depth on, lighting and fog off, alpha blending by source alpha, stage 0 texture x diffuse: the
// device's first states. Those no pass changes afterwards (lighting, fog, shading, dithering,
// normals, vertex colour) are set only here.
constexpr StateSetting kInitialStates[] = {
    RenderState(D3DRS_CULLMODE, D3DCULL_CW),    RenderState(D3DRS_LIGHTING, FALSE),
    RenderState(D3DRS_ZENABLE, D3DZB_TRUE),     RenderState(D3DRS_FOGENABLE, FALSE),
    RenderState(D3DRS_ALPHABLENDENABLE, TRUE),  RenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD),
    RenderState(D3DRS_DITHERENABLE, TRUE),      RenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL),
    RenderState(D3DRS_NORMALIZENORMALS, FALSE), RenderState(D3DRS_COLORVERTEX, TRUE),
};
constexpr StateSetting kInitialBlendAndStages[] = {
    RenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
    RenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
    StageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE),
    StageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    StageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
    StageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
    StageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE),
    StageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE),
};

// Everything the loading screen's quads are drawn with: flat in view space, both faces, no
// depth, blended by source alpha; the pictures clamped and filtered linearly at full size, stage
// 0 texture x diffuse for colour and alpha, nothing on stage 1, fixed function.
constexpr StateSetting kLoadingScreenStates[] = {
    RenderState(D3DRS_CULLMODE, D3DCULL_NONE),
    RenderState(D3DRS_ZENABLE, D3DZB_FALSE),
    RenderState(D3DRS_ZWRITEENABLE, FALSE),
    SamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP),
    SamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP),
    StageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE),
    StageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    StageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
    StageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
    StageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
    StageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
    RenderState(D3DRS_ALPHABLENDENABLE, TRUE),
    RenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
    RenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
    SamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR),
    SamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR),
    SamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR),
    SamplerState(0, D3DSAMP_MIPMAPLODBIAS, 0),
    NoTexture(1),
    NoShaders(),
};
constexpr StateSetting kAfterLoadingScreen[] = {RenderState(D3DRS_CULLMODE, D3DCULL_CW)};

// The initial states, with the best filtering the card offers on every stage the planet samples.
void SetInitialStates(Show& show) {
    ApplyShowStates(show, kInitialStates);
    D3DCAPS9 caps = {};
    device->GetDeviceCaps(&caps);
    const TextureFilters filters = ChooseTextureFilters(caps.TextureFilterCaps, caps.MaxAnisotropy);
    for (uint32_t stage = 0; stage < 4; ++stage) {
        SetSamplerStateCached(show, stage, D3DSAMP_MAGFILTER, filters.magnification);
        SetSamplerStateCached(show, stage, D3DSAMP_MINFILTER, filters.minification);
        SetSamplerStateCached(show, stage, D3DSAMP_MIPFILTER, filters.mip);
        SetSamplerStateCached(show, stage, D3DSAMP_MAXANISOTROPY, filters.maxAnisotropy);
    }
    ApplyShowStates(show, kInitialBlendAndStages);
}

// The splash picture and the bar strip at their own sizes with full chains, in video memory.
bool LoadLoadingPictures(Show& show, HINSTANCE instance) {
    TextureOptions options;
    options.format = D3DFMT_A8R8G8B8;
    options.pool = D3DPOOL_DEFAULT;
    options.mipFilter = kFilterPoint;
    for (auto [id, texture] :
         {std::pair<int, IDirect3DTexture9**>{IDR_SPLASH, &show.splashTexture},
          std::pair<int, IDirect3DTexture9**>{IDR_LOADING_BAR, &show.barTexture}}) {
        if (FAILED(CreateTextureFromResource(device, instance, id, options, texture)))
            return false;
    }
    return true;
}

// The sky, the planet's five steps and the sun and flare, a loading screen before and after
// each: seven screens, step 6 down to 0.
bool LoadSceneObjects(Show& show, HINSTANCE instance) {
    DrawLoadingProgress(show, 6);

    show.sky = new (std::nothrow) CSky(instance);
    if (show.sky == nullptr)
        return false;
    show.sky->states = &show.stateCache;
    show.sky->Load(sceneDetail);
    DrawLoadingProgress(show, 5);

    show.planet = new (std::nothrow) CPlanet(instance);
    if (show.planet == nullptr)
        return false;
    show.planet->states = &show.stateCache;
    for (int step = 5; step >= 1; --step) {
        show.planet->Load(sceneDetail, step);
        DrawLoadingProgress(show, step - 1);
    }

    show.sunFlare = new (std::nothrow) CSunFlare(instance);
    if (show.sunFlare == nullptr)
        return false;
    show.sunFlare->states = &show.stateCache;
    show.sunFlare->Init();
    return true;
}

// Flat quads in view space under the scene projection.
void SetLoadingScreenStates(Show& show) {
    SetWorldIdentity();
    SetScreenView();
    device->SetFVF(kQuadVertexFormat);
    ForgetStageZeroColour(show);
    ApplyShowStates(show, kLoadingScreenStates);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Assembly

bool BuildShow(Show& show, HINSTANCE resources, uint32_t width, uint32_t height) {
    if (!CreateSceneCamera() || !CreateQuadBuffer())
        return false;
    SetInitialStates(show);
    if (!LoadLoadingPictures(show, resources))
        return false;
    SetSceneProjection(show, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    return LoadSceneObjects(show, resources);
}

// ---------------------------------------------------------------------------------------------
// The loading screen

void DrawLoadingProgress(Show& show, int step) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    device->BeginScene();
    SetLoadingScreenStates(show);

    const LoadingQuad quads[3] = {SplashQuad(), BarQuad(), MaskQuad(step)};
    IDirect3DTexture9* textures[3] = {show.splashTexture, show.barTexture, nullptr};
    for (int i = 0; i < 3; ++i) {
        if (!DrawLoadingQuad(quads[i], textures[i])) {
            device->EndScene();
            return;
        }
    }
    ApplyShowStates(show, kAfterLoadingScreen);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Teardown

// Frees what the assembly made, in reverse dependency order, and forgets it, so nothing can
// reach a freed object and a later assembly starts from nothing.
void DestroyShow(Show& show) {
    FreeSceneObject(show.sky);
    FreeSceneObject(show.planet);
    FreeSceneObject(show.sunFlare);
    ReleaseAndNull(show.barTexture);
    ReleaseAndNull(show.splashTexture);
    delete camera;
    camera = nullptr;
    ReleaseAndNull(quadBuffer);
}
