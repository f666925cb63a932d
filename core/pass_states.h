// A drawing pass's states as data. Each pass of the show (the sky, the planet's surface and
// atmosphere, the sun's glow, the flare, the fade quad, the loading screen) keeps one table of
// every render, sampler and texture-stage state its draws rely on, plus the stages it needs
// empty and whether it needs the fixed-function pipeline; ApplyPassStates sets them all, in
// table order, through the render-state cache. A pass therefore draws the same whatever ran
// before it, and no pass cleans up for the next. Where a pass changes a state between its own
// draws (the sun disc's inverted depth test), the change is a small step table of its own.
//
// States that no pass ever changes after the device's initial set-up (lighting, fog, shading,
// dithering, vertex colour, the filters of samplers 1 to 3) are set once by that set-up and are
// not repeated in the tables.
//
// Tables are built once (static storage) and read-only; the applier runs on the drawing thread.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstddef>
#include <cstdint>

#include "core/state_cache.h"

enum class StateKind : uint8_t {
    Render,     // `type` is a D3DRENDERSTATETYPE
    Sampler,    // `stage` is the sampler, `type` a D3DSAMPLERSTATETYPE
    Stage,      // `stage` is the texture stage, `type` a D3DTEXTURESTAGESTATETYPE
    NoTexture,  // texture stage `stage` holds no texture
    NoShaders,  // no vertex and no pixel shader: the fixed-function pipeline
};

struct StateSetting {
    StateKind kind;
    uint8_t stage;
    uint16_t type;
    uint32_t value;
};

constexpr StateSetting RenderState(D3DRENDERSTATETYPE state, uint32_t value) {
    return {StateKind::Render, 0, static_cast<uint16_t>(state), value};
}
constexpr StateSetting SamplerState(uint8_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) {
    return {StateKind::Sampler, sampler, static_cast<uint16_t>(type), value};
}
constexpr StateSetting StageState(uint8_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
    return {StateKind::Stage, stage, static_cast<uint16_t>(type), value};
}
constexpr StateSetting NoTexture(uint8_t stage) {
    return {StateKind::NoTexture, stage, 0, 0};
}
constexpr StateSetting NoShaders() {
    return {StateKind::NoShaders, 0, 0, 0};
}

// A view of one table.
struct PassStates {
    const StateSetting* settings;
    size_t count;

    template <size_t N>
    constexpr PassStates(const StateSetting (&table)[N]) : settings(table), count(N) {}
};

// Sets every entry of `pass` on the process's device, in order: render, sampler and stage states
// through `cache` (a value the cache holds is not sent again; null sends every one), textures
// and shaders straight to the device, which the cache does not track. Nothing without a device.
void ApplyPassStates(StateCache* cache, PassStates pass);

// One state through `cache` (or straight to the device when it is null), for the few changes
// that depend on the frame rather than on the pass. Out-of-range numbers are dropped.
void SetRenderStateThrough(StateCache* cache, uint32_t state, uint32_t value);
void SetSamplerStateThrough(StateCache* cache, uint32_t sampler, uint32_t type, uint32_t value);
void SetStageStateThrough(StateCache* cache, uint32_t stage, uint32_t type, uint32_t value);
