// CPlanet: the gas giant on the graphics card and its two passes per frame - the body (colour
// map lit by the sun, relief from the normal map, four drifting cloud layers) and the atmosphere
// shell of radius 1.025 blended over it.
//
// It owns the colour map (RCDATA 410, DXT5; on a card that takes 8192-wide textures, the large
// map 411 over 410's chain: planet_rules.h, ColourMapSize), the normal map (412, expanded to
// A8R8G8B8), the flow map (414, the velocity the colour map was made with), the detail map (416, a
// warp below the colour map's texel), the sphere mesh (501) rebuilt in the 44-byte layout position
// / normal / texture coordinate 0 / tangent, its vertex declaration, and the six programs assembled
// from the shader text (420): VS_Main_Ultra with PS2_Main_Flow (the surface streaming along the
// flow map), PS2_Main_FlowDetail (the same with the detail map, for close views while both it and
// the map exist) or, without the flow map or its program, PS2_Main_Ultra (the still surface) for
// the body, VS_Atmosphere and PS2_Atmosphere for the shell. Units: planet radii; the sun angle in
// radians.
//
// Lifecycle: construct (everything empty) -> Load(detail, step) for steps 5, 4, 3, 2, 1, in that
// order, one per loading-screen stage (5: mesh, declaration and programs; 4: colour map; 2: normal
// flow and detail maps; 3 and 1: nothing) -> Render once per frame -> Release at scene teardown ->
// delete. Loading reports nothing: whatever cannot be made stays empty, assembler messages go to
// the user (one message box per program that produced text) and loading goes on. Render skips a
// pass whose mesh, declaration, programs or maps are missing, and still leaves the device in its
// documented state. Draws through the process-wide `device` and reads `camera` and `sunAngle`
// (core/scene_objects.h). One thread, the device's.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <memory>

#include "core/state_cache.h"
#include "gfx/mesh.h"
#include "planet/planet_rules.h"
#include "resources/resource_ids.h"

// Resource numbers of what the planet loads.
constexpr int kPlanetColourMapId = IDR_PLANET_COLOUR_MAP;
constexpr int kPlanetLargeColourMapId = IDR_PLANET_COLOUR_MAP_LARGE;
constexpr int kPlanetNormalMapId = IDR_PLANET_NORMAL_MAP;
constexpr int kPlanetFlowMapId = IDR_PLANET_FLOW_MAP;
constexpr int kPlanetDetailMapId = IDR_PLANET_DETAIL_MAP;
constexpr int kPlanetShaderTextId = IDR_PLANET_SHADERS;
constexpr int kPlanetMeshId = IDR_PLANET_MESH;

// The atmosphere shell's radius, in planet radii.
constexpr float kAtmosphereScale = 1.025f;

// The planet's vertex layout: 44 bytes, one stream.
extern const D3DVERTEXELEMENT9 kPlanetVertexLayout[5];

class CPlanet {
  public:
    // Shows assembler message text to the user; the default is an ownerless OK box with the
    // system's default caption. Replaceable so that tests need no one to close a box.
    using MessageSink = void (*)(const char* text);

    // `module` holds the resources; null means the program's own module.
    explicit CPlanet(HMODULE module = nullptr);
    ~CPlanet();
    CPlanet(const CPlanet&) = delete;
    CPlanet& operator=(const CPlanet&) = delete;

    // One loading stage; `detail` is the scene's detail level (3 in the show).
    void Load(int detail, int step);
    // Draws the body, then the atmosphere, for a camera `distance` planet radii from the centre.
    void Render(float distance);
    // Releases every object that is set; Render then draws nothing.
    void Release();

    // The objects, empty until loaded (read by tests and the scene teardown).
    IDirect3DTexture9* colourMap = nullptr;
    IDirect3DTexture9* normalMap = nullptr;
    std::unique_ptr<Mesh> mesh;
    IDirect3DVertexDeclaration9* vertexDeclaration = nullptr;
    IDirect3DVertexShader9* surfaceVertexShader = nullptr;
    IDirect3DPixelShader9* surfacePixelShader = nullptr;
    // The surface streaming along its flow: drawn instead of the still surface when both the
    // flow map and this program exist.
    IDirect3DTexture9* flowMap = nullptr;
    IDirect3DPixelShader9* flowPixelShader = nullptr;
    // The warp below the colour map's texel on the flowing surface, drawn while the camera is near
    // (planet_rules.h, DetailWarpAt) and both exist.
    IDirect3DTexture9* detailMap = nullptr;
    IDirect3DPixelShader9* detailPixelShader = nullptr;
    IDirect3DVertexShader9* atmosphereVertexShader = nullptr;
    IDirect3DPixelShader9* atmospherePixelShader = nullptr;

    MessageSink showMessage;
    // The surface's flow clock: follows the sun angle in the show; a tool may pin it.
    FlowClock flowClock;
    // The render-state cache Render's state changes go through (the show's); null sends them
    // straight to the device.
    StateCache* states = nullptr;

  private:
    void LoadGeometryAndPrograms();
    void LoadMesh();
    void LoadPrograms();
    void LoadColourMap(int detail);
    void LoadNormalMap(int detail);
    void LoadFlowMap();
    void LoadDetailMap();
    bool Flows() const;
    MapSize MapSizeForDevice(int detail) const;

    void SetSurfaceConstants(float distance, float cosSun, float sinSun, float cloudOffset);
    void DrawSurface(bool detailed);
    void DrawAtmosphere(float cosSun, float sinSun);

    HMODULE module_;
    CloudDrift cloudDrift_;
    // The colour map's top level as loaded; the detail warp's reach is measured in its texels.
    MapSize colourMapSize_ = {0, 0};
};
