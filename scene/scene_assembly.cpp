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

// Depth on, lighting and fog off, alpha blending by source alpha, the best filtering the card
// offers on every stage the planet samples, stage 0 texture x diffuse: the states everything
// after relies on.
void SetInitialStates(Show& show) {
    SetRenderStateCached(show, D3DRS_CULLMODE, D3DCULL_CW);
    SetRenderStateCached(show, D3DRS_LIGHTING, FALSE);
    SetRenderStateCached(show, D3DRS_ZENABLE, D3DZB_TRUE);
    SetRenderStateCached(show, D3DRS_FOGENABLE, FALSE);
    SetRenderStateCached(show, D3DRS_ALPHABLENDENABLE, TRUE);
    SetRenderStateCached(show, D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    SetRenderStateCached(show, D3DRS_DITHERENABLE, TRUE);
    SetRenderStateCached(show, D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    SetRenderStateCached(show, D3DRS_NORMALIZENORMALS, FALSE);
    SetRenderStateCached(show, D3DRS_COLORVERTEX, TRUE);

    D3DCAPS9 caps = {};
    device->GetDeviceCaps(&caps);
    const TextureFilters filters = ChooseTextureFilters(caps.TextureFilterCaps, caps.MaxAnisotropy);
    for (uint32_t stage = 0; stage < 4; ++stage) {
        SetSamplerStateCached(show, stage, D3DSAMP_MAGFILTER, filters.magnification);
        SetSamplerStateCached(show, stage, D3DSAMP_MINFILTER, filters.minification);
        SetSamplerStateCached(show, stage, D3DSAMP_MIPFILTER, filters.mip);
        SetSamplerStateCached(show, stage, D3DSAMP_MAXANISOTROPY, filters.maxAnisotropy);
    }
    SetRenderStateCached(show, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetRenderStateCached(show, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    SetTextureStageStateCached(show, 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetTextureStageStateCached(show, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetTextureStageStateCached(show, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    SetTextureStageStateCached(show, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    SetTextureStageStateCached(show, 1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetTextureStageStateCached(show, 1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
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
    show.sky->Load(sceneDetail);
    DrawLoadingProgress(show, 5);

    show.planet = new (std::nothrow) CPlanet(instance);
    if (show.planet == nullptr)
        return false;
    for (int step = 5; step >= 1; --step) {
        show.planet->Load(sceneDetail, step);
        DrawLoadingProgress(show, step - 1);
    }

    show.sunFlare = new (std::nothrow) CSunFlare(instance);
    if (show.sunFlare == nullptr)
        return false;
    show.sunFlare->Init();
    return true;
}

// Flat quads in view space under the scene projection: no culling, no depth, clamped
// addressing, stage 0 texture x diffuse for colour and alpha.
void SetLoadingScreenStates(Show& show) {
    SetWorldIdentity();
    SetScreenView();
    SetRenderStateCached(show, D3DRS_CULLMODE, D3DCULL_NONE);
    SetRenderStateCached(show, D3DRS_ZENABLE, D3DZB_FALSE);
    SetRenderStateCached(show, D3DRS_ZWRITEENABLE, FALSE);
    SetSamplerStateCached(show, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    SetSamplerStateCached(show, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetFVF(kQuadVertexFormat);
    ModulateTextureWithDiffuse(show);
    SetTextureStageStateCached(show, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    SetTextureStageStateCached(show, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    SetTextureStageStateCached(show, 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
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
    SetRenderStateCached(show, D3DRS_CULLMODE, D3DCULL_CW);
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
