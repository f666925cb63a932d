// CPlanet and CSky on a real Direct3D 9 device (Wine's, under a virtual display): what the loads
// make, what one frame of sky and planet looks like when read back from the render target, the
// surface pass against the CPU model of its shader formulas, and loads that find nothing.
#include <windows.h>

#include <d3d9.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/device_objects.h"
#include "core/scene_objects.h"
#include "planet/camera.h"
#include "planet/planet.h"
#include "planet/planet_rules.h"
#include "planet/shading_reference.h"
#include "planet/sky.h"

namespace {

constexpr UINT kSize = 256;
constexpr int kShowDetail = 3;  // the detail level the show loads
constexpr float kFieldOfView = 0.7853981852531433f;
constexpr float kSkyFieldOfView = 1.2566370964050293f;
constexpr float kDistance = 3.0f;
constexpr double kPi = 3.141592653589793;
constexpr UINT kSphereVertices = 16128 * 3;

std::vector<std::string> shownMessages;
void CollectMessage(const char* text) {
    shownMessages.push_back(text);
}

struct Rgb {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

Rgb ToRgb(uint32_t texel) {
    return {static_cast<int>((texel >> 16) & 0xFF), static_cast<int>((texel >> 8) & 0xFF),
            static_cast<int>(texel & 0xFF)};
}

// The view ray through pixel (x, y) from an eye at (0, 0, -distance) looking at the origin, y up,
// square target; Direct3D 9 samples pixel x at x exactly (the pixel's corner in clip space).
Vector3 PixelRay(int x, int y) {
    const float t = std::tan(kFieldOfView / 2.0f);
    const float nx = 2.0f * x / kSize - 1.0f;
    const float ny = 1.0f - 2.0f * y / kSize;
    return Vec3Normalize({nx * t, ny * t, 1.0f});
}

// How near the ray of pixel (x, y) passes the planet's centre, planet radii.
float ClosestApproach(int x, int y) {
    const Vector3 d = PixelRay(x, y);
    return kDistance * std::sqrt(d.x * d.x + d.y * d.y);
}

// Where the ray of pixel (x, y) meets the unit sphere; false when it misses.
bool SurfacePoint(int x, int y, Vector3* point) {
    const Vector3 d = PixelRay(x, y);
    const Vector3 e = {0.0f, 0.0f, -kDistance};
    const float b = Vec3Dot(e, d);
    const float c = Vec3Dot(e, e) - 1.0f;
    const float disc = b * b - c;
    if (disc < 0.0f)
        return false;
    const float s = -b - std::sqrt(disc);
    *point = {e.x + s * d.x, e.y + s * d.y, e.z + s * d.z};
    return true;
}

// The mesh's vertex at a point of the unit sphere: u 0 at +z, growing towards -x; v 0 at the
// north pole; the tangent along growing u.
PlanetVertex SphereVertex(const Vector3& p) {
    PlanetVertex vertex;
    vertex.position = p;
    vertex.normal = p;
    double u = (std::atan2(p.z, p.x) - kPi / 2.0) / (2.0 * kPi);
    u -= std::floor(u);
    vertex.u = static_cast<float>(u);
    vertex.v = static_cast<float>(std::acos(std::clamp(p.y, -1.0f, 1.0f)) / kPi);
    vertex.tangent = Vec3Normalize({-p.z, 0.0f, p.x});
    return vertex;
}

void SetMatrix(D3DTRANSFORMSTATETYPE which, const Matrix& m) {
    D3DMATRIX d;
    std::memcpy(&d, &m, sizeof d);
    device->SetTransform(which, &d);
}

bool SameDeclaration(const D3DVERTEXELEMENT9* a, const D3DVERTEXELEMENT9* b) {
    for (size_t i = 0;; ++i) {
        if (std::memcmp(&a[i], &b[i], sizeof a[i]) != 0)
            return false;
        if (a[i].Stream == 0xFF)
            return true;
    }
}

class PlanetRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window_ = CreateWindowW(L"STATIC", L"planet test", WS_POPUP, 0, 0, kSize, kSize, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3D, nullptr);
        D3DPRESENT_PARAMETERS pp = {};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferWidth = kSize;
        pp.BackBufferHeight = kSize;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.hDeviceWindow = window_;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(direct3D->CreateDevice(
                      D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                      D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &pp, &device),
                  D3D_OK);
        camera = &camera_;
        sunAngle = 0.0;
        shownMessages.clear();
    }
    void TearDown() override {
        camera = nullptr;
        if (device != nullptr)
            device->Release();
        device = nullptr;
        if (direct3D != nullptr)
            direct3D->Release();
        direct3D = nullptr;
        if (window_ != nullptr)
            DestroyWindow(window_);
    }

    void BeginFrame(D3DCOLOR clear) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        SetMatrix(D3DTS_WORLD, MatrixIdentity());
    }

    // The sky pass as the frame routine sets it up: its own wide projection, seen from near the
    // back of the sphere towards the centre, culling clockwise faces, no blending or depth.
    void DrawSky(CSky& sky) {
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        SetMatrix(D3DTS_PROJECTION, MatrixPerspectiveFovLH(kSkyFieldOfView, 1.0f, 0.01f, 300.0f));
        SetMatrix(D3DTS_VIEW, MatrixLookAtLH({0, 0, -99}, {0, 0, 0}, {0, 1, 0}));
        sky.Draw();
    }

    // The planet pass: the camera kDistance in front of the planet, depth on, counter-clockwise
    // culling, blending by source alpha.
    void DrawPlanet(CPlanet& planet) {
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        camera_.eye = {0.0f, 0.0f, -kDistance};
        camera_.lookAt = {0.0f, 0.0f, 0.0f};
        camera_.up = {0.0f, 1.0f, 0.0f};
        camera_.fieldOfView = kFieldOfView;
        camera_.aspect = 1.0f;
        camera_.nearPlane = 0.01f;
        camera_.farPlane = 300.0f;
        camera_.dirty = true;
        camera_.Update();
        SetMatrix(D3DTS_PROJECTION, camera_.projection);
        SetMatrix(D3DTS_VIEW, camera_.view);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        planet.Render(kDistance);
    }

    // Ends the scene and reads the whole render target as 0x00RRGGBB texels.
    std::vector<uint32_t> EndFrame() {
        device->EndScene();
        std::vector<uint32_t> texels(kSize * kSize, 0xDEADBEEF);
        IDirect3DSurface9* target = nullptr;
        IDirect3DSurface9* copy = nullptr;
        if (SUCCEEDED(device->GetRenderTarget(0, &target)) &&
            SUCCEEDED(device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8,
                                                          D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
            SUCCEEDED(device->GetRenderTargetData(target, copy))) {
            D3DLOCKED_RECT locked;
            if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
                for (UINT y = 0; y < kSize; ++y)
                    std::memcpy(&texels[y * kSize],
                                static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch,
                                kSize * 4);
                copy->UnlockRect();
            }
        }
        if (copy != nullptr)
            copy->Release();
        if (target != nullptr)
            target->Release();
        for (uint32_t& texel : texels)
            texel &= 0x00FFFFFF;
        return texels;
    }

    static uint32_t At(const std::vector<uint32_t>& frame, int x, int y) {
        return frame[static_cast<size_t>(y) * kSize + x];
    }

    // A managed A8R8G8B8 texture of 32 texels per column x 4, column i coloured columns[i]: wide
    // enough that the planet's linear filtering reads a column's own colour everywhere but within
    // half a texel of its edges.
    IDirect3DTexture9* MakeColumns(const std::vector<D3DCOLOR>& columns) {
        constexpr UINT kTexelsPerColumn = 32;
        IDirect3DTexture9* texture = nullptr;
        const UINT width = static_cast<UINT>(columns.size()) * kTexelsPerColumn;
        if (FAILED(device->CreateTexture(width, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                         nullptr)))
            return nullptr;
        std::vector<D3DCOLOR> row(width);
        for (UINT x = 0; x < width; ++x)
            row[x] = columns[x / kTexelsPerColumn];
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
            for (UINT y = 0; y < 4; ++y)
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, row.data(),
                            width * 4);
            texture->UnlockRect(0);
        }
        return texture;
    }

    // What the device is left with after the planet: the state the rest of the frame expects.
    void ExpectStatesAfterPlanet() {
        DWORD value = 0;
        for (DWORD sampler = 0; sampler < 4; ++sampler) {
            device->GetSamplerState(sampler, D3DSAMP_ADDRESSU, &value);
            EXPECT_EQ(value, DWORD{D3DTADDRESS_WRAP}) << "sampler " << sampler;
            device->GetSamplerState(sampler, D3DSAMP_ADDRESSV, &value);
            EXPECT_EQ(value, DWORD{D3DTADDRESS_WRAP}) << "sampler " << sampler;
            IDirect3DBaseTexture9* texture = nullptr;
            device->GetTexture(sampler, &texture);
            EXPECT_EQ(texture, nullptr) << "stage " << sampler;
            if (texture != nullptr)
                texture->Release();
        }
        device->GetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, &value);
        EXPECT_EQ(value, FloatBits(0.0f));
        device->GetSamplerState(1, D3DSAMP_MIPMAPLODBIAS, &value);
        EXPECT_EQ(value, FloatBits(-0.2f));
        device->GetRenderState(D3DRS_ZWRITEENABLE, &value);
        EXPECT_EQ(value, DWORD{TRUE});
        device->GetRenderState(D3DRS_ZFUNC, &value);
        EXPECT_EQ(value, DWORD{D3DCMP_LESSEQUAL});
        IDirect3DVertexShader9* vertexShader = nullptr;
        IDirect3DPixelShader9* pixelShader = nullptr;
        device->GetVertexShader(&vertexShader);
        device->GetPixelShader(&pixelShader);
        EXPECT_EQ(vertexShader, nullptr);
        EXPECT_EQ(pixelShader, nullptr);
        if (vertexShader != nullptr)
            vertexShader->Release();
        if (pixelShader != nullptr)
            pixelShader->Release();
    }

    CardLimits DeviceLimits() {
        D3DCAPS9 caps = {};
        const bool read = SUCCEEDED(device->GetDeviceCaps(&caps));
        return {read, caps.MaxTextureWidth, device->GetAvailableTextureMem()};
    }

    HWND window_ = nullptr;
    CCamera camera_;
};

void ExpectTexture(IDirect3DTexture9* texture, MapSize size, D3DFORMAT format, DWORD levels) {
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, size.width);
    EXPECT_EQ(desc.Height, size.height);
    EXPECT_EQ(desc.Format, format);
    EXPECT_EQ(texture->GetLevelCount(), levels);
}

// Loads the generated assets as the scene does and draws one frame of sky, then of sky and
// planet, lit from +x (the right of the picture), with the camera three radii out.
TEST_F(PlanetRenderTest, LoadsTheAssetsAndDrawsSkyAndPlanet) {
    CSky sky;
    sky.Load(kShowDetail);
    CPlanet planet;
    planet.showMessage = CollectMessage;
    for (int step = 5; step >= 1; --step)
        planet.Load(kShowDetail, step);

    const CardLimits card = DeviceLimits();
    const MapSize planetSize = PlanetMapSize(kShowDetail, card);
    auto chain = [](MapSize size) {
        return 1 + static_cast<DWORD>(std::log2(std::max(size.width, size.height)));
    };
    const MapSize colourSize = ColourMapSize(kShowDetail, card);
    ExpectTexture(planet.colourMap, colourSize, D3DFMT_DXT5, chain(colourSize));
    ExpectTexture(planet.normalMap, planetSize, D3DFMT_A8R8G8B8, chain(planetSize));
    ExpectTexture(sky.texture, SkyMapSize(kShowDetail, card), D3DFMT_DXT5, 1);
    ExpectTexture(planet.flowMap, {512, 256}, D3DFMT_X8R8G8B8, 1);
    ExpectTexture(planet.detailMap, {256, 256}, D3DFMT_X8R8G8B8, 9);

    ASSERT_NE(planet.mesh, nullptr);
    EXPECT_EQ(planet.mesh->VertexCount(), kSphereVertices);
    EXPECT_EQ(planet.mesh->Stride(), 44u);
    D3DVERTEXELEMENT9 elements[kMaxDeclarationElements];
    ASSERT_EQ(planet.mesh->GetDeclaration(elements), D3D_OK);
    EXPECT_TRUE(SameDeclaration(elements, kPlanetVertexLayout));
    ASSERT_NE(planet.vertexDeclaration, nullptr);
    UINT count = kMaxDeclarationElements;
    ASSERT_EQ(planet.vertexDeclaration->GetDeclaration(elements, &count), D3D_OK);
    EXPECT_EQ(count, 5u);
    EXPECT_TRUE(SameDeclaration(elements, kPlanetVertexLayout));
    // The tangents were worked out: unit length and across the normal, in the first vertex.
    float vertex[11];
    std::memcpy(vertex, planet.mesh->Vertices().data(), sizeof vertex);
    const Vector3 normal = {vertex[3], vertex[4], vertex[5]};
    const Vector3 tangent = {vertex[8], vertex[9], vertex[10]};
    EXPECT_NEAR(Vec3Length(tangent), 1.0f, 1e-3f);
    EXPECT_NEAR(Vec3Dot(tangent, normal), 0.0f, 1e-2f);

    EXPECT_NE(planet.surfaceVertexShader, nullptr);
    EXPECT_NE(planet.surfacePixelShader, nullptr);
    EXPECT_NE(planet.flowPixelShader, nullptr);
    EXPECT_NE(planet.detailPixelShader, nullptr);
    EXPECT_NE(planet.atmosphereVertexShader, nullptr);
    EXPECT_NE(planet.atmospherePixelShader, nullptr);
    for (const std::string& message : shownMessages)
        ADD_FAILURE() << "assembler said: " << message;
    ASSERT_NE(sky.mesh, nullptr);
    EXPECT_EQ(sky.mesh->VertexCount(), kSphereVertices);
    EXPECT_EQ(sky.mesh->Stride(), 32u);

    BeginFrame(0);
    DrawSky(sky);
    const std::vector<uint32_t> skyOnly = EndFrame();
    BeginFrame(0);
    DrawSky(sky);
    DrawPlanet(planet);
    const std::vector<uint32_t> frame = EndFrame();
    ExpectStatesAfterPlanet();

    // The sky: dark overall, the galactic band across the middle brighter than the high sky.
    double total = 0;
    int middleRow = 0;
    int topRow = 0;
    for (int x = 0; x < static_cast<int>(kSize); ++x) {
        middleRow += ToRgb(At(skyOnly, x, kSize / 2)).Sum();
        topRow += ToRgb(At(skyOnly, x, 0)).Sum();
        for (int y = 0; y < static_cast<int>(kSize); ++y)
            total += ToRgb(At(skyOnly, x, y)).Sum();
    }
    EXPECT_LT(total / (kSize * kSize), 3 * 90.0) << "the sky should be dark";
    EXPECT_GT(middleRow, 0) << "the band should show";
    EXPECT_GT(middleRow, topRow) << "the band should be brighter than the sky above it";

    // The planet covers the centre; its lit side (right) is bright, its night side darker. Each
    // side is a column half a radius from the centre, averaged over half a radius up and down:
    // it crosses several belts and zones, so the map's own light and dark bands even out (a
    // single texel can land on a dark belt on one side and a bright zone on the other). The
    // exact shading is checked against the model below; this is the coarse picture: measured
    // 1.5 to 1.65 times brighter on the lit side with the maps the generator has made.
    const int centre = kSize / 2;
    const int offset = static_cast<int>(kSize * 0.18);  // about half a radius
    auto column = [&](int x) {
        Rgb sum{0, 0, 0};
        for (int y = centre - offset; y <= centre + offset; ++y) {
            const Rgb c = ToRgb(At(frame, x, y));
            sum.r += c.r, sum.g += c.g, sum.b += c.b;
        }
        const int n = 2 * offset + 1;
        return Rgb{sum.r / n, sum.g / n, sum.b / n};
    };
    const Rgb lit = column(centre + offset);
    const Rgb night = column(centre - offset);
    EXPECT_NE(At(frame, centre, centre), At(skyOnly, centre, centre));
    EXPECT_GT(lit.Sum(), 3 * 30) << "lit side " << lit.r << "," << lit.g << "," << lit.b;
    EXPECT_LT(night.Sum() * 13, lit.Sum() * 10)
        << "night " << night.r << "," << night.g << "," << night.b;

    // The atmosphere rim on the lit limb, outside the body, is brighter than the sky there.
    int rimX = -1;
    for (int x = centre; x < static_cast<int>(kSize); ++x) {
        const float rho = ClosestApproach(x, centre);
        if (rho > 1.005f && rho < 1.015f) {
            rimX = x;
            break;
        }
    }
    ASSERT_GE(rimX, 0);
    EXPECT_GT(ToRgb(At(frame, rimX, centre)).Sum(), ToRgb(At(skyOnly, rimX, centre)).Sum() + 30)
        << "rim at x " << rimX;

    // Far from the planet nothing changes.
    for (int corner : {2, static_cast<int>(kSize) - 3}) {
        EXPECT_EQ(At(frame, corner, corner), At(skyOnly, corner, corner));
        EXPECT_EQ(At(frame, corner, 2), At(skyOnly, corner, 2));
    }
}

struct SurfaceCase {
    const char* name;
    double sunAngle;
    int direction;  // where to look for a probe: -1 left of the centre, 0 centre, 1 right
};

// The surface pass alone, with flat maps in four wide coloured columns, against the CPU
// model of its shaders. The drifting case puts the cloud layers 12 to 20 map widths off: the
// colour map must wrap in u there, not smear its edge column.
TEST_F(PlanetRenderTest, SurfaceMatchesTheShaderModel) {
    const std::vector<D3DCOLOR> columns = {0xFFE62828, 0xFF28C83C, 0xFF3246DC, 0xFFDCC83C};
    const Float4 normalTexel = {128 / 255.0f, 128 / 255.0f, 1.0f, 1.0f};
    const SurfaceCase cases[] = {
        {"lit side, sun at +x", 0.0, 1},
        {"night side, sun at +x", 0.0, -1},
        {"sun behind the camera, clouds far drifted", -kPi / 2.0 - 80.0 * kPi, 0},
    };
    auto texel = [&](float u) {
        double wrapped = u - std::floor(u);
        const D3DCOLOR c = columns[std::min<size_t>(columns.size() - 1,
                                                    static_cast<size_t>(wrapped * columns.size()))];
        return Float4{((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                      (c >> 24) / 255.0f};
    };
    // How close u lies to a column edge, in map widths.
    auto edgeDistance = [&](float u) {
        const double s = (u - std::floor(u)) * columns.size();
        return std::fabs(s - std::round(s)) / columns.size();
    };

    float worst = 0.0f;
    for (const SurfaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPlanet planet;
        planet.showMessage = CollectMessage;
        planet.Load(kShowDetail, 5);
        ASSERT_NE(planet.mesh, nullptr);
        planet.colourMap = MakeColumns(columns);
        planet.normalMap = MakeColumns({0xFF8080FF});
        ASSERT_NE(planet.colourMap, nullptr);
        ASSERT_NE(planet.normalMap, nullptr);
        // Without the shell, the body's own colour reaches the target.
        IDirect3DVertexShader9* shell = planet.atmosphereVertexShader;
        planet.atmosphereVertexShader = nullptr;
        sunAngle = c.sunAngle;
        const float cloudOffset = CloudDrift().Advance(c.sunAngle);

        PlanetVertexConstants constants = {};
        constants.eye = {0.0f, 0.0f, -kDistance, 1.0f};
        constants.light = {static_cast<float>(std::cos(c.sunAngle)),
                           static_cast<float>(std::sin(c.sunAngle)), 0.0f, 0.0f};
        constants.view = {0.0f, 0.0f, 0.0f, GlareExponent(kDistance)};

        BeginFrame(0);
        DrawPlanet(planet);
        const std::vector<uint32_t> frame = EndFrame();
        for (int row = 0; row < 4; ++row)
            std::memcpy(&constants.viewProjection[row], camera_.viewProjection.m[row],
                        sizeof constants.viewProjection[row]);

        // A probe whose samples all lie well inside their columns, and where wrapping and
        // clamping the clouds would differ.
        bool found = false;
        const int steps = c.direction == 0 ? 160 : 40;
        for (int step = 0; step < steps && !found; ++step) {
            const int x = kSize / 2 + c.direction * static_cast<int>(kSize * 0.12) +
                          (step % 2 == 0 ? step / 2 : -(step / 2 + 1));
            const int y = kSize / 2 - 8;
            Vector3 point;
            ASSERT_TRUE(SurfacePoint(x, y, &point));
            const PlanetVertex vertex = SphereVertex(point);
            float margin = edgeDistance(vertex.u);
            Float4 wrapped[kCloudLayers];
            Float4 clamped[kCloudLayers];
            for (int k = 0; k < kCloudLayers; ++k) {
                const float u = CloudSampleU(vertex.u, cloudOffset, k);
                margin = std::min(margin, static_cast<float>(edgeDistance(u)));
                wrapped[k] = texel(u);
                clamped[k] = texel(std::clamp(u, 0.0f, 0.999f));
            }
            if (margin < 0.03f)
                continue;
            const SurfaceVertexOutput out = ShadeSurfaceVertex(vertex, constants);
            const Float4 expected = ShadeSurfacePixel(out, texel(vertex.u), wrapped, normalTexel);
            const Float4 smeared = ShadeSurfacePixel(out, texel(vertex.u), clamped, normalTexel);
            if (cloudOffset != 0.0f && std::fabs(expected.x - smeared.x) +
                                               std::fabs(expected.y - smeared.y) +
                                               std::fabs(expected.z - smeared.z) <
                                           0.15f)
                continue;
            found = true;
            const Rgb got = ToRgb(At(frame, x, y));
            const float want[3] = {std::min(expected.x, 1.0f), std::min(expected.y, 1.0f),
                                   std::min(expected.z, 1.0f)};
            const int have[3] = {got.r, got.g, got.b};
            for (int i = 0; i < 3; ++i) {
                const float difference = std::fabs(have[i] / 255.0f - want[i]);
                worst = std::max(worst, difference);
                EXPECT_LE(difference, 8 / 255.0f)
                    << "pixel " << x << "," << y << " channel " << i << ": got " << have[i]
                    << ", expected " << want[i] * 255.0f;
            }
            if (c.direction < 0) {
                // The night side keeps 0.15 of the map's colour.
                const Float4 m = texel(vertex.u);
                EXPECT_NEAR(got.r / 255.0f, 0.15f * m.x, 4 / 255.0f);
                EXPECT_NEAR(got.g / 255.0f, 0.15f * m.y, 4 / 255.0f);
                EXPECT_NEAR(got.b / 255.0f, 0.15f * m.z, 4 / 255.0f);
            }
        }
        EXPECT_TRUE(found) << "no usable probe";
        planet.atmosphereVertexShader = shell;
        ExpectStatesAfterPlanet();
    }
    std::printf("worst surface difference %.1f / 255\n", worst * 255.0f);
    EXPECT_TRUE(shownMessages.empty());
}

// A module without the resources: everything stays empty, each program's failure is reported,
// and drawing neither crashes nor touches the target.
TEST_F(PlanetRenderTest, FailedLoadsDrawNothing) {
    const HMODULE bare = GetModuleHandleW(L"kernel32.dll");
    ASSERT_NE(bare, nullptr);
    CSky sky(bare);
    sky.Load(kShowDetail);
    CPlanet planet(bare);
    planet.showMessage = CollectMessage;
    for (int step = 5; step >= 1; --step)
        planet.Load(kShowDetail, step);

    EXPECT_EQ(sky.texture, nullptr);
    EXPECT_EQ(sky.mesh, nullptr);
    EXPECT_EQ(planet.colourMap, nullptr);
    EXPECT_EQ(planet.normalMap, nullptr);
    EXPECT_EQ(planet.mesh, nullptr);
    EXPECT_EQ(planet.vertexDeclaration, nullptr);
    EXPECT_EQ(planet.surfaceVertexShader, nullptr);
    EXPECT_EQ(planet.surfacePixelShader, nullptr);
    EXPECT_EQ(planet.flowMap, nullptr);
    EXPECT_EQ(planet.flowPixelShader, nullptr);
    EXPECT_EQ(planet.detailMap, nullptr);
    EXPECT_EQ(planet.detailPixelShader, nullptr);
    EXPECT_EQ(planet.atmosphereVertexShader, nullptr);
    EXPECT_EQ(planet.atmospherePixelShader, nullptr);
    EXPECT_EQ(shownMessages.size(), 6u) << "one message per program";

    constexpr D3DCOLOR kBackground = 0x00204060;
    BeginFrame(kBackground);
    DrawSky(sky);
    DrawPlanet(planet);
    const std::vector<uint32_t> frame = EndFrame();
    ExpectStatesAfterPlanet();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), uint32_t{kBackground}),
              static_cast<long>(frame.size()));
    planet.Release();
    sky.Release();
}

}  // namespace
