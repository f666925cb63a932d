// What the drawing parts of a running scene share beyond the device: the view camera, the
// screen-quad vertex buffer and its vertex layout, the published camera frame and the sun's
// angle. The camera and the buffer are made by the scene assembly right after the device and
// released by its teardown (null outside a full-screen run); the frame routine writes the view
// frame and the sun angle every frame before anything reads them. One thread.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstdint>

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
