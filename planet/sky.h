// CSky: the star-field background - a sphere of radius 100 around the viewer with a
// longitude-latitude panorama (a dark star field with a brighter band along its middle) on its
// inside, drawn first in every frame with the fixed-function pipeline.
//
// It owns the panorama texture (RCDATA 400, re-encoded as DXT5, one level) and the sphere mesh
// (500, stored layout position / normal / texture coordinate 0, managed pool). Draw sets every
// state it draws with (culling, blending, depth, sampler 0, stage 0, an empty stage 1, no
// shaders) from its own table; it relies on the frame routine only for the sky's world, view and
// projection, and on the device's initial set-up for lighting off.
//
// Lifecycle: construct (both empty) -> Load(detail) once while the scene is assembled -> Draw
// once per frame -> Release at scene teardown -> delete. Load reports nothing: what cannot be
// made stays empty; with no mesh Draw sets its states but draws nothing. Draws through the
// process-wide `device` (core/device_objects.h). One thread, the device's.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <memory>

#include "core/state_cache.h"
#include "gfx/mesh.h"
#include "resources/resource_ids.h"

constexpr int kSkyTextureId = IDR_SKY_MAP;
constexpr int kSkyMeshId = IDR_SKY_MESH;

class CSky {
  public:
    // `module` holds the resources; null means the program's own module.
    explicit CSky(HMODULE module = nullptr);
    ~CSky();
    CSky(const CSky&) = delete;
    CSky& operator=(const CSky&) = delete;

    // Loads the panorama at the size of `detail` (3 in the show) that the card can hold, and the
    // sphere.
    void Load(int detail);
    // Draws the sphere once with the panorama on stage 0, filtered linearly and clamped; leaves
    // sampler 0 wrapping with LOD bias 0 and linear filters, and the panorama bound.
    void Draw();
    // Releases whichever objects are set.
    void Release();

    IDirect3DTexture9* texture = nullptr;
    std::unique_ptr<Mesh> mesh;
    // The render-state cache Draw's state changes go through (the show's); null sends them
    // straight to the device.
    StateCache* states = nullptr;

  private:
    HMODULE module_;
};
