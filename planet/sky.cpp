#include "planet/sky.h"

#include "app/device.h"
#include "gfx/texture.h"
#include "planet/planet_rules.h"

CSky::CSky(HMODULE module) : module_(module != nullptr ? module : GetModuleHandleW(nullptr)) {}

CSky::~CSky() {
    Release();
}

void CSky::Load(int detail) {
    if (device == nullptr)
        return;
    Release();
    CardLimits card = {false, 0, 0};
    D3DCAPS9 caps = {};
    if (SUCCEEDED(device->GetDeviceCaps(&caps))) {
        card.capsRead = true;
        card.maxTextureWidth = caps.MaxTextureWidth;
    }
    const MapSize size = SkyMapSize(detail, card);
    // One level: the sky is always seen at about the same scale.
    if (FAILED(CreateTextureFromResource(device, module_, kSkyTextureId, size.width, size.height, 1,
                                         0, D3DFMT_DXT5, D3DPOOL_MANAGED, kFilterTriangle,
                                         kFilterTriangle, &texture)))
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
    if (texture != nullptr) {
        texture->Release();
        texture = nullptr;
    }
    mesh.reset();
}
