// What the drawing parts of a running scene share beyond the device: the view camera, the
// screen-quad vertex buffer and its vertex layout, the published camera frame and the sun's
// angle. The camera and the buffer are made by the scene assembly right after the device and
// released by its teardown (null outside a full-screen run); the frame routine writes the view
// frame and the sun angle every frame before anything reads them. One thread.
//
// A run that draws on several displays has a device, a camera and a quad buffer for each; it
// binds a display's set (DisplayBinding) before building or drawing that display's show, so the
// drawing parts reach the right ones through these names. The view frame and the sun angle are
// shared: the view frame is written and read within one display's frame, and the sun is the same
// on every display.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstdint>

#include "core/device_objects.h"
#include "core/view_frame.h"

class CCamera;

// One corner of a screen-facing quad: position, colour 0xAARRGGBB, texture coordinates. The
// last 8 bytes are never written; the stream stride is 32.
struct QuadVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
    float unused[2];
};
static_assert(sizeof(QuadVertex) == 32, "the quad stream's stride is 32 bytes");

constexpr DWORD kQuadVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr UINT kQuadBufferBytes = 6 * sizeof(QuadVertex);

extern CCamera* camera;
extern ViewFrame viewFrame;
// The sun's angle on its circle, radians. It falls by 0.0012 per frame unit for as long as the
// show runs, so it is kept in double precision and wrapped into a range of five whole turns (the
// frame routine says why); read it as a float where a float is wanted.
extern double sunAngle;
// Six QuadVertex records, dynamic and write-only, in system memory.
extern IDirect3DVertexBuffer9* quadBuffer;

// The device-bound objects of one display.
struct DisplayBinding {
    IDirect3DDevice9* device = nullptr;
    CCamera* camera = nullptr;
    IDirect3DVertexBuffer9* quadBuffer = nullptr;
};
// What `device`, `camera` and `quadBuffer` hold now.
DisplayBinding CurrentDisplayBinding();
// Points `device`, `camera` and `quadBuffer` at a display's objects.
void BindDisplay(const DisplayBinding& binding);

// Binds a display's objects for its own life and then puts back what was bound before, first
// copying into the display's record what its objects became meanwhile (made by a build, freed by
// a teardown). The main display's objects stay bound between such scopes.
class ScopedDisplayBinding {
  public:
    explicit ScopedDisplayBinding(DisplayBinding& display)
        : display_(display), saved_(CurrentDisplayBinding()) {
        BindDisplay(display_);
    }
    ~ScopedDisplayBinding() {
        display_ = CurrentDisplayBinding();
        BindDisplay(saved_);
    }
    ScopedDisplayBinding(const ScopedDisplayBinding&) = delete;
    ScopedDisplayBinding& operator=(const ScopedDisplayBinding&) = delete;

  private:
    DisplayBinding& display_;
    DisplayBinding saved_;
};
