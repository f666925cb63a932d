// Objects of a running scene that every drawing part reaches: the view camera and the screen-quad
// vertex buffer. Both are made by the scene assembly (OrbSaver::BuildScene) right after the
// device and released by OrbSaver::DestroyScene; null outside a full-screen run. One thread.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstdint>

#include "gfx/math3d.h"
#include "planet/camera.h"
#include "scene/frame_math.h"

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

// The detail level handed to the sky and planet loaders.
constexpr int sceneDetail = 3;

extern CCamera* camera;
extern ViewFrame viewFrame;
// The sun's angle on its circle, radians. It falls by 0.0012 per frame unit for as long as the
// show runs, so it is kept in double precision and wrapped into [0, kSunAnglePeriod), five whole
// turns (scene/frame_math.h says why); read it as a float where a float is wanted.
extern double sunAngle;
// Six QuadVertex records, dynamic and write-only, in system memory.
extern IDirect3DVertexBuffer9* quadBuffer;
