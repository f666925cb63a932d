// The show as the scene driver keeps it between frames: the camera flight, the timeline, the
// scene objects, the fade-in, the render-state cache and the loading screen's pictures. The
// application object owns one and hands it to the functions below, which need nothing else of
// the program: the Direct3D device and the shared objects of core/ (the camera, the quad buffer,
// the matrix stack, the view frame, the sun angle) are the only other things they touch.
//
// Lifecycle: built with the application object (the flight makes its draws from the shared
// generator then); the application object's constructor runs InitTimelineClock, seeds the
// generator and runs InitTimeline -> BuildShow once the device exists (seven loading screens) ->
// RenderShowFrame once per loop turn -> DestroyShow. Main-loop thread only.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstdint>

#include "core/pass_states.h"
#include "core/state_cache.h"
#include "scene/flight.h"
#include "scene/frame_math.h"
#include "scene/timeline.h"

class CSky;
class CPlanet;
class CSunFlare;

struct Show {
    CFlight flight;
    CSky* sky = nullptr;
    CPlanet* planet = nullptr;
    CSunFlare* sunFlare = nullptr;
    SceneTimeline timeline;
    float fadeLevel = 1.0f;
    // True until the first frame has pre-rolled the flight (and placed the sun, when it leads).
    bool firstFrame = true;
    // Whether this show places the sun on its first frame and turns it every frame after. With
    // the show on several displays only one of them leads; the others draw the sun where the
    // leader put it, so every display shows the same moment.
    bool leadsSun = true;
    StateCache stateCache;
    // The scene's size as the projection last stored it; the frame routine passes it again.
    uint16_t sceneWidth = 0;
    uint16_t sceneHeight = 1;
    IDirect3DTexture9* splashTexture = nullptr;
    IDirect3DTexture9* barTexture = nullptr;
};

// The render-state cache's setters: out-of-range numbers are dropped, a value the cache holds is
// not sent again, a value the device refuses is not remembered.
void SetRenderStateCached(Show& show, uint32_t state, uint32_t value);
void SetSamplerStateCached(Show& show, uint32_t stage, uint32_t type, uint32_t value);
void SetTextureStageStateCached(Show& show, uint32_t stage, uint32_t type, uint32_t value);
// A pass's table (core/pass_states.h) through the show's cache.
void ApplyShowStates(Show& show, PassStates pass);

// The scene projection for a sceneWidth x sceneHeight target (a height of 0 counts as 1),
// stored for the frame routine and handed to the camera as its aspect ratio; nothing without a
// device.
void SetSceneProjection(Show& show, uint16_t sceneWidth, uint16_t sceneHeight);
// The sky's wider projection for the same target; nothing without a device.
void SetSkyProjection(uint16_t sceneWidth, uint16_t sceneHeight);

// The camera, the quad buffer, the initial states, the loading pictures (from `resources`), then
// the sky, the planet and the sun and flare with a loading screen (presented) between the steps,
// for a width x height back buffer. False when something could not be made; DestroyShow frees
// what was.
bool BuildShow(Show& show, HINSTANCE resources, uint32_t width, uint32_t height);
// One loading screen: step 6 (empty bar) down to 0 (full bar), presented.
void DrawLoadingProgress(Show& show, int step);

enum class FrameOutcome {
    Presented,
    NotPresented,  // the quad buffer would not lock: the scene was ended, nothing presented
    DeviceLost,    // the device reported a failure: nothing was drawn
};
// One frame by the frame factor f (the previous frame's time over 30 ms, at most 1).
FrameOutcome RenderShowFrame(Show& show, double factor);
// For tools that place the camera themselves: one frame drawn from `view` (eye, look-at point,
// up, distance; the sun at the process-wide sunAngle) without advancing the show. The scene is
// ended, and presented only when `present` (NotPresented otherwise, so the back buffer can be
// read).
FrameOutcome DrawShowFrom(Show& show, const FrameCamera& view, bool present);

// The frame's passes one at a time, inside a scene the caller has begun and will end: for tests
// that check that a pass draws the same whatever ran before it. The fade draws only while
// fadeLevel > 0 (and lowers it); the sun pass reads the view frame the planet pass last
// published.
enum class ShowPass { Sky, Planet, Sun, Fade };
void DrawShowPass(Show& show, ShowPass pass, const FrameCamera& view);

// Frees what BuildShow made, in reverse dependency order, and forgets it.
void DestroyShow(Show& show);
