#include "planet/planet.h"

#include <cmath>

#include "core/device_objects.h"
#include "core/pass_states.h"
#include "core/scene_objects.h"
#include "gfx/release.h"
#include "gfx/shader_resource.h"
#include "gfx/texture.h"
#include "planet/camera.h"
#include "planet/card_limits.h"

const D3DVERTEXELEMENT9 kPlanetVertexLayout[5] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    D3DDECL_END(),
};

namespace {

// Mip bias of the colour map: a little sharper than the card's choice, so the bands stay crisp
// at a distance; the normal map and the unused samplers get a milder one.
constexpr float kColourMapLodBias = -0.6999f;
constexpr float kOtherLodBias = -0.2f;

// The atmosphere program reads the shell scale from c1.z; c1.w is the rim width, not read.
constexpr float kAtmosphereRim = 0.025f;

void ShowInMessageBox(const char* text) {
    MessageBoxA(nullptr, text, nullptr, MB_OK);
}

// The body: the frame's depth test and writes, front faces only, blended by source alpha; the
// colour map a little sharper than the card's mip choice and filtered linearly; the cloud layers
// sample it shifted in u by up to 64 map widths, so sampler 0 wraps in u to let them drift round
// the planet and clamps in v so the poles do not bleed into each other; the flow map (sampler 2)
// wraps at its seam in u too.
const StateSetting kSurfaceStates[] = {
    SamplerState(0, D3DSAMP_MIPMAPLODBIAS, FloatBits(kColourMapLodBias)),
    SamplerState(1, D3DSAMP_MIPMAPLODBIAS, FloatBits(kOtherLodBias)),
    SamplerState(2, D3DSAMP_MIPMAPLODBIAS, FloatBits(kOtherLodBias)),
    SamplerState(3, D3DSAMP_MIPMAPLODBIAS, FloatBits(kOtherLodBias)),
    SamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP),
    SamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP),
    SamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP),
    SamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP),
    SamplerState(2, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP),
    SamplerState(2, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP),
    SamplerState(3, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP),
    SamplerState(3, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP),
    RenderState(D3DRS_CULLMODE, D3DCULL_CCW),
    RenderState(D3DRS_ZENABLE, D3DZB_TRUE),
    RenderState(D3DRS_ZWRITEENABLE, TRUE),
    RenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL),
    RenderState(D3DRS_ALPHABLENDENABLE, TRUE),
    RenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
    RenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
    SamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR),
    SamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR),
    SamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR),
};

// The streaming surface reads the colour and normal maps twice each and the flow map once. The
// normal map is filtered linearly like the colour map: anisotropic filtering of two normal reads
// a pixel cost a software rasterizer a fifth of the frame for relief that grazing light hardly
// shows. The flow map is smooth and only ever magnified.
constexpr StateSetting kFlowingSurfaceStates[] = {
    SamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR),
    SamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR),
    SamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR),
    SamplerState(2, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR),
    SamplerState(2, D3DSAMP_MINFILTER, D3DTEXF_LINEAR),
    SamplerState(2, D3DSAMP_MIPFILTER, D3DTEXF_NONE),
};

// The detail map wraps both ways (kSurfaceStates) and is filtered down its whole mip chain: the
// mips average it to its neutral mean, which is how it fades out where it would alias.
constexpr StateSetting kDetailStates[] = {
    SamplerState(3, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR),
    SamplerState(3, D3DSAMP_MINFILTER, D3DTEXF_LINEAR),
    SamplerState(3, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR),
};

// The shell is see-through: blended over the body and the sky without hiding what lies behind
// (no depth writes), front faces only, no texture on any stage.
constexpr StateSetting kAtmosphereStates[] = {
    NoTexture(1),
    NoTexture(2),
    NoTexture(3),
    SamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP),
    SamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP),
    RenderState(D3DRS_ZWRITEENABLE, FALSE),
    RenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL),
    NoTexture(0),
    RenderState(D3DRS_CULLMODE, D3DCULL_CCW),
    RenderState(D3DRS_ZENABLE, D3DZB_TRUE),
    RenderState(D3DRS_ALPHABLENDENABLE, TRUE),
    RenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
    RenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
};

// Left behind after the planet: depth writes on, fixed function, every sampler wrapping, the
// colour map's bias gone.
constexpr StateSetting kAfterPlanetStates[] = {
    RenderState(D3DRS_ZWRITEENABLE, TRUE),
    NoShaders(),
    SamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP),
    SamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP),
    SamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP),
    SamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP),
    SamplerState(2, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP),
    SamplerState(2, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP),
    SamplerState(3, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP),
    SamplerState(3, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP),
    SamplerState(0, D3DSAMP_MIPMAPLODBIAS, 0),
};

// Assembles one program of the shader text. Any message text is shown, whether or not the
// program assembled; a program that failed yields no tokens.
bool AssembleProgram(HMODULE module, const char* entry, const char* profile,
                     CPlanet::MessageSink showMessage, ShaderAssembly* assembly) {
    *assembly = AssembleShaderFromResource(module, kPlanetShaderTextId, entry, profile);
    if (!assembly->messages.empty() && showMessage != nullptr)
        showMessage(assembly->messages.c_str());
    return assembly->ok && !assembly->tokens.empty();
}

void CreateVertexProgram(HMODULE module, const char* entry, CPlanet::MessageSink showMessage,
                         IDirect3DVertexShader9** shader) {
    ReleaseAndNull(*shader);
    ShaderAssembly assembly;
    if (AssembleProgram(module, entry, "vs.1.1", showMessage, &assembly) &&
        FAILED(device->CreateVertexShader(reinterpret_cast<const DWORD*>(assembly.tokens.data()),
                                          shader)))
        *shader = nullptr;
}

void CreatePixelProgram(HMODULE module, const char* entry, CPlanet::MessageSink showMessage,
                        IDirect3DPixelShader9** shader) {
    ReleaseAndNull(*shader);
    ShaderAssembly assembly;
    if (AssembleProgram(module, entry, "ps.2.0", showMessage, &assembly) &&
        FAILED(device->CreatePixelShader(reinterpret_cast<const DWORD*>(assembly.tokens.data()),
                                         shader)))
        *shader = nullptr;
}

}  // namespace

CPlanet::CPlanet(HMODULE module)
    : showMessage(ShowInMessageBox),
      module_(module != nullptr ? module : GetModuleHandleW(nullptr)) {}

CPlanet::~CPlanet() {
    Release();
}

void CPlanet::Load(int detail, int step) {
    if (device == nullptr)
        return;
    switch (step) {
        case 5:
            LoadGeometryAndPrograms();
            break;
        case 4:
            LoadColourMap(detail);
            break;
        case 2:
            LoadNormalMap(detail);
            LoadFlowMap();
            LoadDetailMap();
            break;
        default:  // steps 3 and 1 only give the loading screen a turn
            break;
    }
}

void CPlanet::LoadGeometryAndPrograms() {
    LoadMesh();
    ReleaseAndNull(vertexDeclaration);
    D3DVERTEXELEMENT9 elements[kMaxDeclarationElements];
    if (mesh != nullptr && SUCCEEDED(mesh->GetDeclaration(elements)) &&
        FAILED(device->CreateVertexDeclaration(elements, &vertexDeclaration)))
        vertexDeclaration = nullptr;
    LoadPrograms();
}

// The stored sphere has no tangents: clone it into the planet's layout, work the tangents out
// on the clone, and keep a fresh clone of that, as the drawn mesh.
void CPlanet::LoadMesh() {
    mesh.reset();
    std::unique_ptr<Mesh> loaded;
    std::unique_ptr<Mesh> withTangents;
    if (FAILED(LoadMeshFromResource(device, module_, kPlanetMeshId, D3DPOOL_SYSTEMMEM, &loaded)) ||
        FAILED(loaded->Clone(kPlanetVertexLayout, D3DPOOL_MANAGED, &withTangents)) ||
        FAILED(withTangents->ComputeTangents(0, 0, true)) ||
        FAILED(withTangents->Clone(kPlanetVertexLayout, D3DPOOL_MANAGED, &mesh)))
        mesh.reset();
}

void CPlanet::LoadPrograms() {
    CreateVertexProgram(module_, "VS_Main_Ultra", showMessage, &surfaceVertexShader);
    CreatePixelProgram(module_, "PS2_Main_Ultra", showMessage, &surfacePixelShader);
    CreatePixelProgram(module_, "PS2_Main_Flow", showMessage, &flowPixelShader);
    CreatePixelProgram(module_, "PS2_Main_FlowDetail", showMessage, &detailPixelShader);
    CreateVertexProgram(module_, "VS_Atmosphere", showMessage, &atmosphereVertexShader);
    CreatePixelProgram(module_, "PS2_Atmosphere", showMessage, &atmospherePixelShader);
}

MapSize CPlanet::MapSizeForDevice(int detail) const {
    return PlanetMapSize(detail, ReadCardLimits(device));
}

// The colour map stays block-compressed; its alpha is the cloud weight. On a card that takes it,
// the large map (411) is laid over the full-size chain (410) as its top level: a close pass then
// shows the weather traced at twice the density, while every view that reads the chain from its
// second level down reads what the full-size map gives. If the large texture cannot be made, the
// full-size map is loaded as on any other card.
void CPlanet::LoadColourMap(int detail) {
    ReleaseAndNull(colourMap);
    colourMapSize_ = {0, 0};
    const CardLimits card = ReadCardLimits(device);
    const MapSize size = PlanetMapSize(detail, card);
    const MapSize large = ColourMapSize(detail, card);
    TextureOptions options;
    options.width = size.width;
    options.height = size.height;
    options.mipLevels = 0;  // the full chain
    options.format = D3DFMT_DXT5;
    options.pool = D3DPOOL_MANAGED;
    options.filter = kFilterTriangle;
    options.mipFilter = kFilterTriangle;
    if (large.width > size.width &&
        SUCCEEDED(CreateTextureOverChainFromResources(device, module_, kPlanetLargeColourMapId,
                                                      kPlanetColourMapId, options, &colourMap))) {
        colourMapSize_ = large;
        return;
    }
    colourMap = nullptr;
    if (FAILED(CreateTextureFromResource(device, module_, kPlanetColourMapId, options, &colourMap)))
        colourMap = nullptr;
    else
        colourMapSize_ = size;
}

// The normal map is expanded to 32 bits a texel: block artefacts in a normal show as facets.
void CPlanet::LoadNormalMap(int detail) {
    ReleaseAndNull(normalMap);
    const MapSize size = MapSizeForDevice(detail);
    TextureOptions options;
    options.width = size.width;
    options.height = size.height;
    options.mipLevels = 0;  // the full chain
    options.format = D3DFMT_A8R8G8B8;
    options.pool = D3DPOOL_MANAGED;
    if (FAILED(CreateTextureFromResource(device, module_, kPlanetNormalMapId, options, &normalMap)))
        normalMap = nullptr;
}

// The flow map at its own size, one level: it is read smoothly and only ever magnified.
void CPlanet::LoadFlowMap() {
    ReleaseAndNull(flowMap);
    TextureOptions options;
    options.mipLevels = 1;
    options.format = D3DFMT_X8R8G8B8;
    options.pool = D3DPOOL_MANAGED;
    if (FAILED(CreateTextureFromResource(device, module_, kPlanetFlowMapId, options, &flowMap)))
        flowMap = nullptr;
}

// The detail map with its full chain, made by the loader; uncompressed, as the file is.
void CPlanet::LoadDetailMap() {
    ReleaseAndNull(detailMap);
    TextureOptions options;
    options.mipLevels = 0;
    options.format = D3DFMT_X8R8G8B8;
    options.pool = D3DPOOL_MANAGED;
    options.filter = kFilterTriangle;
    options.mipFilter = kFilterTriangle;
    if (FAILED(CreateTextureFromResource(device, module_, kPlanetDetailMapId, options, &detailMap)))
        detailMap = nullptr;
}

bool CPlanet::Flows() const {
    return flowMap != nullptr && flowPixelShader != nullptr;
}

void CPlanet::Render(float distance) {
    if (device == nullptr || camera == nullptr)
        return;
    // Trigonometry in double; the registers take floats.
    const float cloudOffset = cloudDrift_.Advance(sunAngle);
    const double flowPhase = flowClock.Advance(sunAngle);
    const float cosSun = static_cast<float>(std::cos(sunAngle));
    const float sinSun = static_cast<float>(std::sin(sunAngle));

    const DetailWarp detailWarp = DetailWarpAt(distance, colourMapSize_);
    const bool detailed =
        Flows() && detailWarp.active && detailMap != nullptr && detailPixelShader != nullptr;

    device->SetTexture(0, colourMap);
    device->SetTexture(1, normalMap);
    if (Flows())
        device->SetTexture(2, flowMap);
    if (detailed)
        device->SetTexture(3, detailMap);
    ApplyPassStates(states, kSurfaceStates);
    if (Flows())
        ApplyPassStates(states, kFlowingSurfaceStates);
    if (detailed) {
        ApplyPassStates(states, kDetailStates);
        device->SetPixelShaderConstantF(9, detailWarp.c9, 1);
    }
    if (vertexDeclaration != nullptr)
        device->SetVertexDeclaration(vertexDeclaration);
    SetSurfaceConstants(distance, cosSun, sinSun, cloudOffset);
    if (Flows()) {
        const float flow[4] = {static_cast<float>(flowPhase),
                               static_cast<float>(kFlowDriftPerPeriod), 0.0f, 0.0f};
        device->SetPixelShaderConstantF(6, flow, 1);
    }
    DrawSurface(detailed);

    ApplyPassStates(states, kAtmosphereStates);
    DrawAtmosphere(cosSun, sinSun);
    ApplyPassStates(states, kAfterPlanetStates);
}

void CPlanet::SetSurfaceConstants(float distance, float cosSun, float sinSun, float cloudOffset) {
    const float eye[4] = {camera->eye.x, camera->eye.y, camera->eye.z, 1.0f};
    device->SetVertexShaderConstantF(0, eye, 1);
    const float view[4] = {camera->lookAt.x, camera->lookAt.y, camera->lookAt.z,
                           GlareExponent(distance)};
    device->SetVertexShaderConstantF(2, view, 1);
    // The sun direction as a unit 4-vector; it has length 1 already, up to rounding.
    const float length = std::sqrt(cosSun * cosSun + sinSun * sinSun);
    const float light[4] = {length > 0.0f ? cosSun / length : 0.0f,
                            length > 0.0f ? sinSun / length : 0.0f, 0.0f, 0.0f};
    device->SetVertexShaderConstantF(1, light, 1);
    const float clouds[4] = {1.0f, 1.0f, cloudOffset, 1.0f};
    device->SetPixelShaderConstantF(1, clouds, 1);
    device->SetVertexShaderConstantF(4, &camera->viewProjection.m[0][0], 4);
}

void CPlanet::DrawSurface(bool detailed) {
    if (mesh == nullptr || vertexDeclaration == nullptr || surfaceVertexShader == nullptr ||
        surfacePixelShader == nullptr || colourMap == nullptr || normalMap == nullptr)
        return;
    device->SetVertexShader(surfaceVertexShader);
    device->SetPixelShader(detailed  ? detailPixelShader
                           : Flows() ? flowPixelShader
                                     : surfacePixelShader);
    mesh->DrawSubset(0);
}

void CPlanet::DrawAtmosphere(float cosSun, float sinSun) {
    const float light[4] = {cosSun, sinSun, kAtmosphereScale, kAtmosphereRim};
    device->SetVertexShaderConstantF(1, light, 1);
    if (mesh == nullptr || vertexDeclaration == nullptr || atmosphereVertexShader == nullptr ||
        atmospherePixelShader == nullptr)
        return;
    device->SetVertexShader(atmosphereVertexShader);
    device->SetPixelShader(atmospherePixelShader);
    mesh->DrawSubset(0);
}

void CPlanet::Release() {
    ReleaseAndNull(colourMap);
    ReleaseAndNull(normalMap);
    ReleaseAndNull(flowMap);
    ReleaseAndNull(detailMap);
    mesh.reset();
    ReleaseAndNull(vertexDeclaration);
    ReleaseAndNull(surfaceVertexShader);
    ReleaseAndNull(surfacePixelShader);
    ReleaseAndNull(flowPixelShader);
    ReleaseAndNull(detailPixelShader);
    ReleaseAndNull(atmosphereVertexShader);
    ReleaseAndNull(atmospherePixelShader);
}
