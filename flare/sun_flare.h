// CSunFlare: the sun, its glow and its lens flare, drawn once per frame after the planet.
//
// The sun is no mesh but a stack of camera-facing textured quads at the sun's position, 50 units
// from the planet's centre, spun about the viewing axis and blended additively; after them comes
// the chain of flare elements of flare/flare_table.h, strung along the line from the sun through
// the centre of the view. How much shows depends on how closely the line of sight to the sun
// passes the planet (flare/sun_flare_math.h has the arithmetic): the glow shrinks and fades as the
// sun slips behind the limb, a second glow set, hidden by the planet's depth, keeps the corona
// round the limb, and the flare dies away as the camera turns from the sun.
//
// What it reads from the rest of the program: the process-wide `device` and `matrixStack`
// (core/device_objects.h; the stack's top is the identity between draws), `quadBuffer` (the
// scene's six-vertex screen-quad buffer, of which it rewrites the first four vertices) and
// `viewFrame` (the camera frame published for the current frame), both in core/scene_objects.h.
// It relies on the frame's view and projection and on lighting off; every other state its quads
// are drawn with comes from its own tables, through `states`. After a complete Draw the device
// holds: depth test off, depth writes off, alpha blending on with source alpha / inverse source
// alpha, depth function less-or-equal, stage 0 texture x diffuse for colour and alpha, the quad
// vertex format, and the last quad's texture and world transform.
//
// Lifecycle: constructed empty -> Init once (flare table, 20 textures from the module's
// resources, the element buffer; all in pools that survive a device reset) -> Draw once per frame
// -> Release once -> deleted by its owner. A texture that failed to load is bound as no texture;
// without the element buffer no flare element is drawn. Nothing is allocated per frame. One
// thread: the frame routine's.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include "core/state_cache.h"
#include "flare/sun_flare_math.h"
#include "gfx/math3d.h"

class CSunFlare {
  public:
    static constexpr int kElementTextureCount = 16;

    // `module` holds the pictures; null means the program's own module.
    explicit CSunFlare(HMODULE module = nullptr);

    // Builds the flare table, loads the textures and creates the element buffer. Failures leave
    // the object partly empty; the result is true in every case.
    bool Init();
    // Draws this frame's sun glow and lens flare.
    void Draw(SunFlareParams params);
    // Releases the element buffer and every texture present; safe to call on a partial object.
    void Release();

    // The flare element pass, `intensity` 0.5 .. 37 along `axis` from `centre`. Called by Draw.
    void DrawElements(float intensity, const Vector3& centre, const Vector3& axis);
    // One camera-facing quad of `radius` centred on (x, y, z), through the element buffer.
    void DrawQuad(float radius, float x, float y, float z, D3DCOLOR colour);

    IDirect3DTexture9* haloTexture = nullptr;       // resource 360
    IDirect3DTexture9* thickRaysTexture = nullptr;  // resource 362
    IDirect3DTexture9* thinRaysTexture = nullptr;   // resource 361
    IDirect3DTexture9* sunDiscTexture = nullptr;    // resource 363
    // Slots 0-5 from resources 390-395, slots 6-15 from 380-389.
    IDirect3DTexture9* elementTextures[kElementTextureCount] = {};
    Vector3 billboardUp = {};
    Vector3 billboardLeft = {};
    IDirect3DVertexBuffer9* elementBuffer = nullptr;
    Vector3 sunPosition = {};
    // The render-state cache Draw's state changes go through (the show's); null sends them
    // straight to the device.
    StateCache* states = nullptr;

  private:
    HMODULE module_;

    IDirect3DTexture9* GlowTextureFor(GlowTexture texture) const;
    // Draws one row of a glow group; false when the shared quad buffer would not lock.
    bool DrawGlow(const GlowDraw& draw, const GlowFades& fades, const Vector3& viewAxis);
};
