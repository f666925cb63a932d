// The planet's programs on a real Direct3D 9 device: assembled from their text resource, created,
// run on a quad with chosen normals, tangents and texture coordinates over small synthetic maps,
// and the pixels read back and compared with the CPU model (planet/shading_reference.h).
#include <windows.h>
#include <string>

#include <d3d9.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx/shader_resource.h"
#include "planet/planet_rules.h"
#include "planet/shading_reference.h"
#include "resources/resource_ids.h"
#include "tests/peer_device.h"

namespace {

constexpr int kSize = 64;  // the render target, square
constexpr int kShaderResource = IDR_PLANET_SHADERS;
constexpr float kTolerance = 4.0f / 255.0f;
constexpr int kMapWidth = 8;  // the colour map: 8 x 1 texels, two colours in halves

struct Rgba {
    BYTE r, g, b, a;
};

Float4 ToFloat(Rgba c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

float Clamp01(float x) {
    return std::min(std::max(x, 0.0f), 1.0f);
}

const D3DVERTEXELEMENT9 kPlanetVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    D3DDECL_END()};
static_assert(sizeof(PlanetVertex) == 44, "the planet vertex is 44 bytes");

// Quad corners in drawing order (a strip), as clip-space x and y.
const float kCorners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};

class PlanetShadersDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peer_.ok()) << std::hex << peer_.result();
        device_ = peer_.device();
        ASSERT_EQ(device_->CreateRenderTarget(kSize, kSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0,
                                              FALSE, &target_, nullptr),
                  D3D_OK);
        ASSERT_EQ(device_->SetRenderTarget(0, target_), D3D_OK);
        ASSERT_EQ(device_->CreateVertexDeclaration(kPlanetVertexElements, &declaration_), D3D_OK);
        device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        Program("VS_Main_Ultra", "vs.1.1", &surfaceVs_, nullptr);
        Program("PS2_Main_Ultra", "ps.2.0", nullptr, &surfacePs_);
        Program("PS2_Main_Flow", "ps.2.0", nullptr, &flowPs_);
        Program("PS2_Main_FlowDetail", "ps.2.0", nullptr, &detailPs_);
        Program("VS_Atmosphere", "vs.1.1", &atmosphereVs_, nullptr);
        Program("PS2_Atmosphere", "ps.2.0", nullptr, &atmospherePs_);
    }

    void TearDown() override {
        if (device_ != nullptr) {
            device_->SetVertexShader(nullptr);
            device_->SetPixelShader(nullptr);
            device_->SetTexture(0, nullptr);
            device_->SetTexture(1, nullptr);
            device_->SetTexture(2, nullptr);
            device_->SetTexture(3, nullptr);
            device_->SetVertexDeclaration(nullptr);
        }
        for (IUnknown* object :
             {static_cast<IUnknown*>(surfaceVs_), static_cast<IUnknown*>(surfacePs_),
              static_cast<IUnknown*>(flowPs_), static_cast<IUnknown*>(detailPs_),
              static_cast<IUnknown*>(atmosphereVs_), static_cast<IUnknown*>(atmospherePs_),
              static_cast<IUnknown*>(declaration_), static_cast<IUnknown*>(target_)}) {
            if (object != nullptr)
                object->Release();
        }
        std::printf("worst difference: %.2f / 255\n", worst_ * 255.0f);
    }

    // Assembles one section of the shader text and creates its shader object.
    void Program(const char* entry, const char* profile, IDirect3DVertexShader9** vs,
                 IDirect3DPixelShader9** ps) {
        const ShaderAssembly a =
            AssembleShaderFromResource(GetModuleHandleW(nullptr), kShaderResource, entry, profile);
        ASSERT_TRUE(a.ok) << entry << ": " << a.messages;
        const auto* code = reinterpret_cast<const DWORD*>(a.tokens.data());
        if (vs != nullptr) {
            ASSERT_EQ(device_->CreateVertexShader(code, vs), D3D_OK) << entry;
        } else {
            ASSERT_EQ(device_->CreatePixelShader(code, ps), D3D_OK) << entry;
        }
    }

    // A managed A8R8G8B8 texture of width x 1 texels.
    IDirect3DTexture9* Texture(const Rgba* texels, int width) {
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(device_->CreateTexture(width, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                          &texture, nullptr))) {
            return nullptr;
        }
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
            auto* row = static_cast<BYTE*>(locked.pBits);
            for (int x = 0; x < width; ++x) {
                const BYTE bgra[4] = {texels[x].b, texels[x].g, texels[x].r, texels[x].a};
                std::memcpy(row + 4 * x, bgra, 4);
            }
            texture->UnlockRect(0);
        }
        return texture;
    }

    void VertexConstants(const PlanetVertexConstants& c) {
        device_->SetVertexShaderConstantF(0, &c.eye.x, 1);
        device_->SetVertexShaderConstantF(1, &c.light.x, 1);
        device_->SetVertexShaderConstantF(2, &c.view.x, 1);
        device_->SetVertexShaderConstantF(4, &c.viewProjection[0].x, 4);
    }

    void DrawQuad(const PlanetVertex (&quad)[4]) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0, 0, 0, 0), 1.0f, 0);
        device_->SetVertexDeclaration(declaration_);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(PlanetVertex)),
                  D3D_OK);
        device_->EndScene();
    }

    // The render target's pixel (x, y) as four channels in [0, 1].
    Float4 ReadBack(int x, int y) {
        Float4 out = {-1, -1, -1, -1};
        IDirect3DSurface9* copy = nullptr;
        if (SUCCEEDED(device_->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8,
                                                           D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
            SUCCEEDED(device_->GetRenderTargetData(target_, copy))) {
            D3DLOCKED_RECT locked;
            if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
                const BYTE* p = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + 4 * x;
                out = {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
                copy->UnlockRect();
            }
        }
        if (copy != nullptr)
            copy->Release();
        return out;
    }

    void ExpectPixel(int x, int y, const Float4& predicted, const char* what) {
        const Float4 got = ReadBack(x, y);
        const float want[4] = {Clamp01(predicted.x), Clamp01(predicted.y), Clamp01(predicted.z),
                               Clamp01(predicted.w)};
        const float have[4] = {got.x, got.y, got.z, got.w};
        for (int i = 0; i < 4; ++i) {
            worst_ = std::max(worst_, std::fabs(have[i] - want[i]));
            EXPECT_NEAR(have[i], want[i], kTolerance)
                << what << " at (" << x << ", " << y << ") channel "
                << "rgba"[i] << ": got " << have[i] * 255 << ", predicted " << want[i] * 255
                << " (of 255)";
        }
    }

    PeerDevice peer_;
    IDirect3DDevice9* device_ = nullptr;
    IDirect3DSurface9* target_ = nullptr;
    IDirect3DVertexDeclaration9* declaration_ = nullptr;
    IDirect3DVertexShader9* surfaceVs_ = nullptr;
    IDirect3DPixelShader9* surfacePs_ = nullptr;
    IDirect3DPixelShader9* flowPs_ = nullptr;
    IDirect3DPixelShader9* detailPs_ = nullptr;
    IDirect3DVertexShader9* atmosphereVs_ = nullptr;
    IDirect3DPixelShader9* atmospherePs_ = nullptr;
    float worst_ = 0.0f;
};

PlanetVertexConstants Constants(float sunAngle, Vector3 eye, float shellScale, float glare,
                                const Float4 (&rows)[4]) {
    PlanetVertexConstants c = {};
    c.eye = {eye.x, eye.y, eye.z, 1.0f};
    c.light = {std::cos(sunAngle), std::sin(sunAngle), shellScale, 0.025f};
    c.view = {0.0f, 0.0f, 0.0f, glare};
    for (int i = 0; i < 4; ++i)
        c.viewProjection[i] = rows[i];
    return c;
}

// Point sampling with wrap addressing in u, as the test sets sampler 0.
int TexelIndex(float u) {
    const float wrapped = u - std::floor(u);
    return std::min(kMapWidth - 1, static_cast<int>(wrapped * kMapWidth));
}

// The colour map of the surface tests: the left half colour A with a light cloud weight, the
// right half colour B with full weight.
struct TwoHalves {
    Rgba texels[kMapWidth];
    TwoHalves() {
        for (int x = 0; x < kMapWidth; ++x)
            texels[x] = x < kMapWidth / 2 ? Rgba{200, 120, 60, 200} : Rgba{40, 180, 220, 255};
    }
};

struct SurfaceCase {
    const char* what;
    float sunAngle;
    Vector3 normal;
    Vector3 tangent;
    float u;
    float cloudOffset;
    Rgba normalTexel;
};

TEST_F(PlanetShadersDevice, SurfacePairMatchesTheModel) {
    const TwoHalves map;
    IDirect3DTexture9* colour = Texture(map.texels, kMapWidth);
    ASSERT_NE(colour, nullptr);

    const float s = std::sqrt(0.5f);
    const SurfaceCase cases[] = {
        {"lit side, flat normal map", 0.0f, {1, 0, 0}, {0, 0, 1}, 0.3f, 0.0f, {128, 128, 255, 255}},
        {"night side at 0.15", 0.0f, {-1, 0, 0}, {0, 0, -1}, 0.3f, 0.0f, {128, 128, 255, 255}},
        {"clouds drifting across the colour edge",
         0.0f,
         {1, 0, 0},
         {0, 0, 1},
         0.27f,
         -0.05f,
         {128, 128, 255, 255}},
        {"clouds wrapping round in u",
         0.3f,
         {s, 0, s},
         {-s, 0, s},
         0.31f,
         0.1f,
         {128, 128, 255, 255}},
        {"tilted normal map", 0.6f, {s, 0.0f, s}, {-s, 0, s}, 0.8f, 0.0f, {90, 160, 230, 255}},
        {"tilted normal map at the terminator",
         1.2f,
         {0.6f, 0.8f, 0},
         {0, 0, 1},
         0.6f,
         0.0f,
         {200, 60, 230, 255}},
    };
    const Float4 identity[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    device_->SetVertexShader(surfaceVs_);
    device_->SetPixelShader(surfacePs_);
    device_->SetTexture(0, colour);
    for (DWORD stage : {0u, 1u}) {
        device_->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device_->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device_->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        device_->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device_->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);

    for (const SurfaceCase& c : cases) {
        IDirect3DTexture9* normalMap = Texture(&c.normalTexel, 1);
        ASSERT_NE(normalMap, nullptr);
        device_->SetTexture(1, normalMap);
        const PlanetVertexConstants constants =
            Constants(c.sunAngle, {0, 0, -3}, 1.0f, 10.0f, identity);
        VertexConstants(constants);
        const float pixelC1[4] = {1.0f, 1.0f, c.cloudOffset, 1.0f};
        device_->SetPixelShaderConstantF(1, pixelC1, 1);

        // Clip position = world position here; the shading depends only on the other attributes,
        // which are the same at every corner.
        PlanetVertex quad[4];
        for (int i = 0; i < 4; ++i)
            quad[i] = {{kCorners[i][0], kCorners[i][1], 0.5f}, c.normal, c.u, 0.5f, c.tangent};
        DrawQuad(quad);
        device_->SetTexture(1, nullptr);
        normalMap->Release();

        const SurfaceVertexOutput in = ShadeSurfaceVertex(quad[0], constants);
        Float4 clouds[kCloudLayers];
        for (int k = 0; k < kCloudLayers; ++k)
            clouds[k] = ToFloat(map.texels[TexelIndex(CloudSampleU(c.u, c.cloudOffset, k))]);
        const Float4 predicted = ShadeSurfacePixel(in, ToFloat(map.texels[TexelIndex(c.u)]), clouds,
                                                   ToFloat(c.normalTexel));
        for (int probe : {8, 31, 55})
            ExpectPixel(probe, 63 - probe / 2, predicted, c.what);
    }
    device_->SetTexture(0, nullptr);
    colour->Release();
}

struct FlowCase {
    const char* what;
    BYTE rateByte;   // the flow map's red channel: 128 + 127 rate / 3
    BYTE phaseByte;  // its blue channel: the texel's phase offset x 255
    float phase;     // the show's phase
};

// The streaming surface: at the texel's phase (the show's plus its own offset) the colour map is
// read at u - rate x offset for each copy and the two are blended by copy A's weight, as
// FlowPhasesAt works them out; the map's colour changes halfway, so a copy read from the wrong
// place or blended the wrong way round shows the other colour. The drift is made large (0.4 map
// widths a period) so that the copies land on different texels. The detail program must stream
// the same way (it finds copy B's offset without a second frc) and move both copies' reads by
// d c9: a uniform detail map gives both copies the same read, so d follows copy A's weight
// through the cross-fade's contrast correction alone.
TEST_F(PlanetShadersDevice, FlowingSurfaceReadsBothCopiesUpstream) {
    constexpr float kDrift = 0.4f;
    const TwoHalves map;
    IDirect3DTexture9* colour = Texture(map.texels, kMapWidth);
    const Rgba flat = {128, 128, 255, 255};
    IDirect3DTexture9* normalMap = Texture(&flat, 1);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(normalMap, nullptr);

    const FlowCase cases[] = {
        {"still flow reads the texel under the pixel", 128, 0, 0.3f},
        {"mid-period: copy A alone, at the flow's own place", 170, 0, 0.5f},
        {"late in copy A's period: A read upstream across the edge", 170, 0, 0.875f},
        {"the same phase reached through the texel's offset", 170, 153, 0.275f},
        {"early in copy A's period: B read upstream across the edge", 170, 0, 0.3f},
        {"a westward rate", 86, 64, 0.875f},
    };
    const Float4 identity[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const float u = 0.55f;  // the first texel of the right half

    struct Surface {
        IDirect3DPixelShader9* shader;
        BYTE detailGrey;  // 0: no detail map (PS2_Main_Flow)
        float reach;      // the warp's c9, in map units both ways
    };
    device_->SetVertexShader(surfaceVs_);
    device_->SetTexture(0, colour);
    device_->SetTexture(1, normalMap);
    for (DWORD stage : {0u, 1u, 2u, 3u}) {
        device_->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device_->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device_->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        device_->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device_->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    // Without reach the warped program draws what the flowing one does. With it, both copies'
    // reads move by d x 0.13: with grey 40, west by 0.041 where copy A is alone, and by 0.062 at
    // w = 0.6, where only the cross-fade's contrast correction takes the still flow's read across
    // the colour edge (every read lands at least 0.005 from a texel's edge).
    for (const Surface& program :
         {Surface{flowPs_, 0, 0.0f}, Surface{detailPs_, 40, 0.0f}, Surface{detailPs_, 40, 0.13f}}) {
        SCOPED_TRACE(std::to_string(program.detailGrey) + ", reach " +
                     std::to_string(program.reach));
        device_->SetPixelShader(program.shader);
        const float reach[4] = {program.reach, program.reach, 0.0f, 0.0f};
        device_->SetPixelShaderConstantF(9, reach, 1);
        const Rgba grey = {program.detailGrey, program.detailGrey, program.detailGrey, 255};
        IDirect3DTexture9* detail = program.detailGrey != 0 ? Texture(&grey, 1) : nullptr;
        device_->SetTexture(3, detail);
        for (const FlowCase& c : cases) {
            const Rgba flowTexel = {c.rateByte, 128, c.phaseByte, 255};
            IDirect3DTexture9* flow = Texture(&flowTexel, 1);
            ASSERT_NE(flow, nullptr);
            device_->SetTexture(2, flow);
            const PlanetVertexConstants constants =
                Constants(0.0f, {0, 0, -3}, 1.0f, 10.0f, identity);
            VertexConstants(constants);
            const float pixelC1[4] = {1.0f, 1.0f, 0.0f, 1.0f};
            device_->SetPixelShaderConstantF(1, pixelC1, 1);
            const float clock[4] = {c.phase, kDrift, 0.0f, 0.0f};
            device_->SetPixelShaderConstantF(6, clock, 1);

            PlanetVertex quad[4];
            for (int i = 0; i < 4; ++i)
                quad[i] = {{kCorners[i][0], kCorners[i][1], 0.5f}, {1, 0, 0}, u, 0.5f, {0, 0, 1}};
            DrawQuad(quad);
            device_->SetTexture(2, nullptr);
            flow->Release();

            const float rate = 3.0f * (c.rateByte - 128.0f) / 127.0f;
            const FlowPhases phases = FlowPhasesAt(c.phase + c.phaseByte / 255.0, kDrift);
            const float w = phases.weightA;
            const float grey = program.detailGrey / 255.0f;
            const float warped = u + DetailDeviation(grey, grey, w) * program.reach;
            const Float4 copyA = ToFloat(map.texels[TexelIndex(warped - rate * phases.offsetA)]);
            const Float4 copyB = ToFloat(map.texels[TexelIndex(warped - rate * phases.offsetB)]);
            const Float4 blended = {
                w * copyA.x + (1 - w) * copyB.x, w * copyA.y + (1 - w) * copyB.y,
                w * copyA.z + (1 - w) * copyB.z, w * copyA.w + (1 - w) * copyB.w};
            Float4 clouds[kCloudLayers];
            for (int k = 0; k < kCloudLayers; ++k)
                clouds[k] = ToFloat(map.texels[TexelIndex(u)]);  // no cloud drift: every layer at u
            const SurfaceVertexOutput in = ShadeSurfaceVertex(quad[0], constants);
            const Float4 predicted = ShadeSurfacePixel(in, blended, clouds, ToFloat(flat));
            for (int probe : {8, 31, 55})
                ExpectPixel(probe, 63 - probe / 2, predicted, c.what);
        }
        device_->SetTexture(3, nullptr);
        if (detail != nullptr)
            detail->Release();
    }
    device_->SetTexture(0, nullptr);
    device_->SetTexture(1, nullptr);
    colour->Release();
    normalMap->Release();
}

// Barycentric weights of point (x, y) in triangle (p0, p1, p2); false when it lies outside.
bool Barycentric(const float* p0, const float* p1, const float* p2, float x, float y,
                 float (&w)[3]) {
    const float d = (p1[1] - p2[1]) * (p0[0] - p2[0]) + (p2[0] - p1[0]) * (p0[1] - p2[1]);
    w[0] = ((p1[1] - p2[1]) * (x - p2[0]) + (p2[0] - p1[0]) * (y - p2[1])) / d;
    w[1] = ((p2[1] - p0[1]) * (x - p2[0]) + (p0[0] - p2[0]) * (y - p2[1])) / d;
    w[2] = 1.0f - w[0] - w[1];
    return w[0] >= 0 && w[1] >= 0 && w[2] >= 0;
}

// The atmosphere pixel program's inputs at pixel (x, y) of the strip quad, interpolated from the
// corners' vertex outputs as the rasteriser does (the clip w is 1 everywhere, so linearly).
// Direct3D 9 samples pixel (x, y) at the viewport position (x, y) itself, where clip -1 is 0.
AtmosphereVertexOutput Interpolate(const AtmosphereVertexOutput (&corner)[4], int x, int y) {
    const float cx = x * 2.0f / kSize - 1.0f;
    const float cy = 1.0f - y * 2.0f / kSize;
    static const int kTriangles[2][3] = {{0, 1, 2}, {1, 3, 2}};
    float w[3] = {1, 0, 0};
    const int* tri = kTriangles[0];
    for (const auto& t : kTriangles) {
        if (Barycentric(kCorners[t[0]], kCorners[t[1]], kCorners[t[2]], cx, cy, w)) {
            tri = t;
            break;
        }
    }
    AtmosphereVertexOutput out = corner[tri[0]];
    out.shade = out.opacity = out.glare = 0.0f;
    out.shell = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const AtmosphereVertexOutput& v = corner[tri[i]];
        out.shade += w[i] * Clamp01(v.shade);
        out.opacity += w[i] * Clamp01(v.opacity);
        out.glare += w[i] * v.glare;
        out.shell.x += w[i] * v.shell.x;
        out.shell.y += w[i] * v.shell.y;
        out.shell.z += w[i] * v.shell.z;
    }
    return out;
}

struct AtmosphereCase {
    const char* what;
    float sunAngle;
    Vector3 normal;
    float planeZ;  // the quad's plane, in front of the planet as seen from (0, 0, -3)
};

TEST_F(PlanetShadersDevice, AtmospherePairMatchesTheModel) {
    constexpr float kScale = 1.025f;
    constexpr float kHalfWidth = 1.3f;  // the quad spans shell positions -1.3 to 1.3 in x and y
    const Float4 rows[4] = {
        {1 / kHalfWidth, 0, 0, 0}, {0, 1 / kHalfWidth, 0, 0}, {0, 0, 0, 0}, {0, 0, 0.5f, 1}};
    const AtmosphereCase cases[] = {
        {"glare towards the sun on the day side", 0.3f, {1, 0, 0}, -1.0f},
        {"day side facing the eye", -1.2f, {0, 0, -1}, -0.8f},
        {"night side", 0.3f, {-1, 0, 0}, -1.0f},
    };
    device_->SetVertexShader(atmosphereVs_);
    device_->SetPixelShader(atmospherePs_);
    device_->SetTexture(0, nullptr);

    for (const AtmosphereCase& c : cases) {
        const PlanetVertexConstants constants =
            Constants(c.sunAngle, {0, 0, -3}, kScale, 10.0f, rows);
        VertexConstants(constants);
        PlanetVertex quad[4];
        AtmosphereVertexOutput corner[4];
        for (int i = 0; i < 4; ++i) {
            const Vector3 shell = {kCorners[i][0] * kHalfWidth, kCorners[i][1] * kHalfWidth,
                                   c.planeZ};
            quad[i] = {{shell.x / kScale, shell.y / kScale, shell.z / kScale},
                       c.normal,
                       0.5f,
                       0.5f,
                       {0, 0, 1}};
            corner[i] = ShadeAtmosphereVertex(quad[i], constants);
        }
        DrawQuad(quad);
        for (int x : {4, 20, 32, 45, 60}) {
            for (int y : {6, 30, 50}) {
                ExpectPixel(x, y, ShadeAtmospherePixel(Interpolate(corner, x, y)), c.what);
            }
        }
    }
}

}  // namespace
