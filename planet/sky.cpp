#include "planet/sky.h"

#include "core/device_objects.h"
#include "gfx/release.h"
#include "gfx/texture.h"
#include "planet/card_limits.h"
#include "planet/planet_rules.h"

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
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    // Clamped, so the seam at u = 0 / 1 and the poles do not pick up texels from the far edge.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    if (mesh != nullptr)
        mesh->DrawSubset(0);
    // The filters stay: the planet's colour map is filtered the same way.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, 0);
}

void CSky::Release() {
    ReleaseAndNull(texture);
    mesh.reset();
}
