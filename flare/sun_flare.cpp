/*
 * Draws the sun's glow and its lens flare as additive camera-facing quads. Draw works out the view
 * of the sun, stores the sun position and billboard vectors in members, and then runs group A,
 * group B and the flare elements, each under its own depth states. Glow quads are written into the
 * scene's shared quad buffer and flare elements into a buffer owned here; both take their world
 * matrix from the shared matrix stack. Init must have run first, since it fills the flare table,
 * the textures and the element buffer.
 */
#include "flare/sun_flare.h"

#include <cstddef>

#include "core/device_objects.h"
#include "core/pass_states.h"
#include "core/scene_objects.h"
#include "flare/flare_table.h"
#include "gfx/release.h"
#include "gfx/texture.h"
#include "resources/resource_ids.h"

// DrawGlow writes FlareVertex data into a buffer laid out for QuadVertex, and both are drawn with
// the same format and stride, so size and offsets have to agree.
static_assert(sizeof(FlareVertex) == sizeof(QuadVertex), "one vertex layout for both buffers");
static_assert(offsetof(FlareVertex, colour) == offsetof(QuadVertex, colour), "colour at 12");
static_assert(offsetof(FlareVertex, u) == offsetof(QuadVertex, u), "texture at 16");
static_assert(sizeof(Matrix) == sizeof(D3DMATRIX), "the stack's matrices go to the device as is");

namespace {

constexpr UINT kQuadBytes = kQuadCorners * sizeof(FlareVertex);  // 128: four strip corners
constexpr UINT kStride = sizeof(FlareVertex);

// The element texture resources, in load order, and the slot each fills.
struct ElementResource {
    // The slot is stored explicitly because loading starts at slot 6 and ends with 0 to 5, so the
    // list index is not the slot. Each slot from 0 to 15 appears once.
    int id;
    int slot;
};
constexpr ElementResource kElementResources[CSunFlare::kElementTextureCount] = {
    {IDR_FLARE_SLOT_6, 6},   {IDR_FLARE_SLOT_7, 7},   {IDR_FLARE_SLOT_8, 8},
    {IDR_FLARE_SLOT_9, 9},   {IDR_FLARE_SLOT_10, 10}, {IDR_FLARE_SLOT_11, 11},
    {IDR_FLARE_SLOT_12, 12}, {IDR_FLARE_SLOT_13, 13}, {IDR_FLARE_SLOT_14, 14},
    {IDR_FLARE_SLOT_15, 15}, {IDR_FLARE_SLOT_0, 0},   {IDR_FLARE_SLOT_1, 1},
    {IDR_FLARE_SLOT_2, 2},   {IDR_FLARE_SLOT_3, 3},   {IDR_FLARE_SLOT_4, 4},
    {IDR_FLARE_SLOT_5, 5},
};

// No error code is passed on: the caller gets the pointer as the load left it, starting from null.
// The managed pool lets the texture survive a device reset without being loaded again.
IDirect3DTexture9* LoadTexture(HMODULE module, int id, DWORD mipFilter) {
    IDirect3DTexture9* texture = nullptr;
    TextureOptions options;  // the picture's own size, the full chain, 32-bit texels
    options.format = D3DFMT_A8R8G8B8;
    options.pool = D3DPOOL_MANAGED;
    options.mipFilter = mipFilter;
    CreateTextureFromResource(device, module, id, options, &texture);
    return texture;
}

// Call this after the stack's transforms and before the draw call. Popping the stack later does
// not touch the device, which keeps this matrix until the next call.
void SetWorldFromStack() {
    device->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(&matrixStack->Top()));
}

// Every glow and flare quad: texture x diffuse for colour and alpha on stage 0, blended
// additively by alpha, no depth writes, both faces, nothing on stage 1, fixed function; the
// pictures wrap, filtered linearly at full size. The depth test differs by group (below).
constexpr StateSetting kAdditiveQuadStates[] = {
    RenderState(D3DRS_ALPHABLENDENABLE, TRUE),
    RenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
    RenderState(D3DRS_DESTBLEND, D3DBLEND_ONE),
    StageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE),
    StageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
    StageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    StageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
    StageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
    StageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
    RenderState(D3DRS_ZWRITEENABLE, FALSE),
    RenderState(D3DRS_CULLMODE, D3DCULL_NONE),
    NoTexture(1),
    NoShaders(),
    SamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP),
    SamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP),
    SamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR),
    SamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR),
    SamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR),
    SamplerState(0, D3DSAMP_MIPMAPLODBIAS, 0),
};

// The depth test of each group. Group A's rays and halo lie over everything, so they spill
// across the limb; its sun disc pair shows only where something nearer (the planet) has been
// drawn; group B, the corona, is hidden wherever the planet lies in front; the flare elements
// lie over everything.
constexpr StateSetting kDepthOnStates[] = {RenderState(D3DRS_ZENABLE, D3DZB_TRUE)};
constexpr StateSetting kGroupAStates[] = {RenderState(D3DRS_ZENABLE, D3DZB_FALSE)};
constexpr StateSetting kSunDiscStates[] = {
    RenderState(D3DRS_ZENABLE, D3DZB_TRUE),
    RenderState(D3DRS_ZFUNC, D3DCMP_GREATER),
};
// The comparison has to be set again here because the sun disc pass leaves it at greater.
constexpr StateSetting kGroupBStates[] = {
    RenderState(D3DRS_ZENABLE, D3DZB_TRUE),
    RenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL),
};
constexpr StateSetting kElementStates[] = {RenderState(D3DRS_ZENABLE, D3DZB_FALSE)};

// Blending back to source alpha over the rest once the flare is drawn.
constexpr StateSetting kAfterFlareStates[] = {
    RenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
    RenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
};

}  // namespace

// The pictures travel as RCDATA in the program's own module unless another is named.
CSunFlare::CSunFlare(HMODULE module)
    : module_(module != nullptr ? module : GetModuleHandleW(nullptr)) {}

// Needs a live device. A second call without Release in between would overwrite the pointers and
// lose the references they hold.
bool CSunFlare::Init() {
    BuildFlareTable();
    haloTexture = LoadTexture(module_, IDR_SUN_HALO, kFilterPoint);
    thinRaysTexture = LoadTexture(module_, IDR_SUN_LONG_RAYS, kFilterPoint);
    thickRaysTexture = LoadTexture(module_, IDR_SUN_SHORT_RAYS, kFilterPoint);
    sunDiscTexture = LoadTexture(module_, IDR_SUN_DISC, kFilterPoint);
    for (const ElementResource& element : kElementResources) {
        elementTextures[element.slot] = LoadTexture(module_, element.id, kFilterTriangle);
    }
    // Room for a single quad; DrawQuad rewrites it for each element.
    device->CreateVertexBuffer(kQuadBytes, 0, kQuadVertexFormat, D3DPOOL_SYSTEMMEM, &elementBuffer,
                               nullptr);
    return true;
}

// The two loops together cover all 16 slots. The shared quad buffer is left alone because it
// belongs to the scene.
void CSunFlare::Release() {
    ReleaseAndNull(elementBuffer);
    ReleaseAndNull(haloTexture);
    ReleaseAndNull(sunDiscTexture);
    ReleaseAndNull(thickRaysTexture);
    ReleaseAndNull(thinRaysTexture);
    for (int slot = 6; slot < kElementTextureCount; ++slot) {
        ReleaseAndNull(elementTextures[slot]);
    }
    for (int slot = 0; slot < 6; ++slot) {
        ReleaseAndNull(elementTextures[slot]);
    }
}

// The starbursts have no pictures of their own and borrow element slots 6, 9 and 14. The result is
// null when the picture did not load.
IDirect3DTexture9* CSunFlare::GlowTextureFor(GlowTexture texture) const {
    switch (texture) {
        case GlowTexture::Halo:
            return haloTexture;
        case GlowTexture::ThickRays:
            return thickRaysTexture;
        case GlowTexture::ThinRays:
            return thinRaysTexture;
        case GlowTexture::SunDisc:
            return sunDiscTexture;
        case GlowTexture::Starburst6:
            return elementTextures[6];
        case GlowTexture::Starburst9:
            return elementTextures[9];
        case GlowTexture::Starburst14:
            return elementTextures[14];
    }
    return nullptr;
}

bool CSunFlare::DrawGlow(const GlowDraw& draw, const GlowFades& fades, const Vector3& viewAxis) {
    const GlowQuad quad = ResolveGlowDraw(draw, fades);
    // A reusing row draws the corners already in the buffer, so it keeps the radius and colour of
    // the last row written; only its texture and spin are its own. It must therefore follow a row
    // that wrote the buffer.
    if (!draw.reuse) {
        void* corners = nullptr;
        if (quadBuffer == nullptr || FAILED(quadBuffer->Lock(0, kQuadBytes, &corners, 0))) {
            return false;
        }
        WriteBillboardQuad(static_cast<FlareVertex*>(corners), quad.radius, billboardUp,
                           billboardLeft, quad.colour);
        quadBuffer->Unlock();
    }
    device->SetTexture(0, GlowTextureFor(draw.texture));
    device->SetStreamSource(0, quadBuffer, 0, kStride);
    device->SetFVF(kQuadVertexFormat);
    // Spin about the viewing axis, then move to the sun.
    matrixStack->Push();
    // The corners are built around the origin, so the spin turns the quad in place. Rotating after
    // the translation would swing it around the origin instead.
    matrixStack->RotateAxisLocal(viewAxis, quad.spin);
    matrixStack->Translate(sunPosition.x, sunPosition.y, sunPosition.z);
    SetWorldFromStack();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    // Brings the stack back to its state before this quad, so transforms do not pile up from one
    // quad to the next.
    matrixStack->Pop();
    return true;
}

void CSunFlare::Draw(SunFlareParams params) {
    if (device == nullptr || matrixStack == nullptr) {
        return;
    }
    ApplyPassStates(states, kDepthOnStates);
    const SunView view = ComputeSunView(params.sunAngle, viewFrame.eye, viewFrame.lookAt);
    sunPosition = view.sunPosition;

    device->SetFVF(kQuadVertexFormat);
    ApplyPassStates(states, kAdditiveQuadStates);
    // Both billboard vectors must be set before the first quad, as DrawGlow and DrawQuad read them
    // from the members.
    billboardUp = viewFrame.up;
    billboardLeft = BillboardLeft(viewFrame.back, viewFrame.up);

    // The values are matched to the fields of GlowFades by position, so their order matters.
    const GlowFades fades{params.glowScale, view.haloFactor, view.sunVisibility,
                          ResidualGlow(view.sunVisibility), view.spinBase};
    if (view.sunVisibility > 0.0f) {
        ApplyPassStates(states, kGroupAStates);
        // Relies on the order of kGroupA: rows before kGroupASunDiscFirst ignore depth, and the
        // rows from there on are the sun discs, drawn under the greater test.
        for (int i = 0; i < kGroupASunDiscFirst; ++i) {
            if (!DrawGlow(kGroupA[i], fades, params.viewAxis)) {
                // A failed lock ends the whole frame's sun, including the closing states, so the
                // source alpha blending set at the end is not restored in that case.
                return;
            }
        }
        ApplyPassStates(states, kSunDiscStates);
        for (int i = kGroupASunDiscFirst; i < kGroupACount; ++i) {
            if (!DrawGlow(kGroupA[i], fades, params.viewAxis)) {
                return;
            }
        }
    }
    ApplyPassStates(states, kGroupBStates);
    for (const GlowDraw& draw : kGroupB) {
        if (!DrawGlow(draw, fades, params.viewAxis)) {
            return;
        }
    }

    // Applied even when the flare is too weak to draw, so that a complete Draw always ends with
    // the depth test off.
    ApplyPassStates(states, kElementStates);
    const float intensity = FlareIntensity(view.flareFactor, view.cosView);
    if (intensity > kFlareThreshold) {
        DrawElements(intensity, view.flareCentre, view.flareAxis);
    }
    ApplyPassStates(states, kAfterFlareStates);
}

// Sets its states itself, although Draw has already applied them, but it still relies on the
// billboard vectors from Draw.
void CSunFlare::DrawElements(float intensity, const Vector3& centre, const Vector3& axis) {
    device->SetFVF(kQuadVertexFormat);
    ApplyPassStates(states, kElementStates);
    ApplyPassStates(states, kAdditiveQuadStates);
    // The count is 0 until the table is built, so nothing is drawn then; the second bound keeps
    // the index inside the array.
    for (int row = 0; row < flareElementCount && row < kFlareTableSize; ++row) {
        const FlareElement& element = flareTable[row];
        const FlareElementQuad quad = ComputeFlareElementQuad(element, intensity, centre, axis);
        // A slot outside 0..15 binds no texture instead of reading past the array.
        const bool slotValid = element.slot >= 0 && element.slot < kElementTextureCount;
        device->SetTexture(0, slotValid ? elementTextures[element.slot] : nullptr);
        DrawQuad(quad.radius, quad.centre.x, quad.centre.y, quad.centre.z, quad.colour);
    }
}

// Unlike DrawGlow, this applies no spin and reports no failure: a failed lock skips one element
// and the chain goes on.
void CSunFlare::DrawQuad(float radius, float x, float y, float z, D3DCOLOR colour) {
    if (elementBuffer == nullptr) {
        return;
    }
    void* corners = nullptr;
    if (FAILED(elementBuffer->Lock(0, kQuadBytes, &corners, 0))) {
        return;
    }
    WriteBillboardQuad(static_cast<FlareVertex*>(corners), radius, billboardUp, billboardLeft,
                       colour);
    elementBuffer->Unlock();
    // The stream has to be bound again because the glow pass left the shared quad buffer on it.
    device->SetStreamSource(0, elementBuffer, 0, kStride);
    device->SetFVF(kQuadVertexFormat);
    matrixStack->Push();
    matrixStack->Translate(x, y, z);
    SetWorldFromStack();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    matrixStack->Pop();
}
