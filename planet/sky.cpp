#include "planet/sky.h"

#include "core/device_objects.h"
#include "core/pass_states.h"
#include "gfx/release.h"
#include "gfx/texture.h"
#include "planet/card_limits.h"
#include "planet/planet_rules.h"

namespace {

// Everything the sphere's draw relies on: seen from inside (its triangles are clockwise from
// outside), opaque, no depth; the panorama at full size on stage 0, filtered linearly and
// clamped so the seam at u = 0 / 1 and the poles do not pick up texels from the far edge, times
// the mesh's white diffuse; nothing on stage 1, no shaders.
constexpr StateSetting kSkyStates[] = {
    RenderState(D3DRS_CULLMODE, D3DCULL_CW),
    RenderState(D3DRS_ALPHABLENDENABLE, FALSE),
    RenderState(D3DRS_ZENABLE, D3DZB_FALSE),
    RenderState(D3DRS_ZWRITEENABLE, FALSE),
    SamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR),
    SamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR),
    SamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR),
    SamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP),
    SamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP),
    SamplerState(0, D3DSAMP_MIPMAPLODBIAS, 0),
    StageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE),
    StageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    StageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
    NoTexture(1),
    NoShaders(),
};

// Sampler 0 wraps again with no bias afterwards; the filters stay linear.
constexpr StateSetting kAfterSkyStates[] = {
    SamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP),
    SamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP),
    SamplerState(0, D3DSAMP_MIPMAPLODBIAS, 0),
};

}  // namespace

CSky::CSky(HMODULE module) : module_(module != nullptr ? module : GetModuleHandleW(nullptr)) {}

CSky::~CSky() {
    Release();
}

void CSky::Load(int detail) {
    if (device == nullptr)
        return;
    Release();
    const MapSize size = SkyMapSize(detail, ReadCardLimits(device));
    // One level: the sky is always seen at about the same scale.
    TextureOptions options;
    options.width = size.width;
    options.height = size.height;
    options.mipLevels = 1;
    options.format = D3DFMT_DXT5;  // the DXT1 panorama is re-encoded
    options.pool = D3DPOOL_MANAGED;
    options.filter = kFilterTriangle;
    options.mipFilter = kFilterTriangle;
    if (FAILED(CreateTextureFromResource(device, module_, kSkyTextureId, options, &texture)))
        texture = nullptr;
    if (FAILED(LoadMeshFromResource(device, module_, kSkyMeshId, D3DPOOL_MANAGED, &mesh)))
        mesh.reset();
}

void CSky::Draw() {
    if (device == nullptr)
        return;
    device->SetTexture(0, texture);
    ApplyPassStates(states, kSkyStates);
    if (mesh != nullptr)
        mesh->DrawSubset(0);
    ApplyPassStates(states, kAfterSkyStates);
}

void CSky::Release() {
    ReleaseAndNull(texture);
    mesh.reset();
}
