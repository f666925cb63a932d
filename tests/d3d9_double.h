// Test support: a recording double of the Direct3D 9 object and its device, for code that must
// take its decisions from what the runtime answers (capabilities, multisampling, device creation
// with hardware then software vertex processing, the return to the desktop). The double answers
// as configured and writes every call it gets into a log, in order, one entry per call:
//   "caps", "samples 4 colour", "samples 4 depth" (the back-buffer and depth formats), "mode",
//   "modes", "create hw", "create sw", "evict", "reset",
//   "release device", "release d3d", and "unexpected" for any method the double does not model.
// ("modes" is the mode count; enumerating single modes is not logged.)
// It keeps the presentation parameters of the last CreateDevice and Reset. Not thread-safe; one
// double at a time.
#pragma once

#include <windows.h>

#include <d3d9.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct D3d9DoubleConfig {
    HRESULT capsResult;          // answer of GetDeviceCaps
    DWORD pixelShaderVersion;    // reported when GetDeviceCaps succeeds
    BOOL twoSamples;             // CheckDeviceMultiSampleType answers for 2 samples, any format
    BOOL fourSamples;            // ... and for 4
    UINT colourMaxSamples;       // the most samples D3DFMT_X8R8G8B8 takes; 0: no limit of its own
    HRESULT hardwareCreate;      // CreateDevice with hardware vertex processing
    HRESULT softwareCreate;      // ... with software vertex processing
    HRESULT multisampledCreate;  // a failure: the answer to any CreateDevice asking for samples
    HRESULT displayModeResult;
    D3DFORMAT desktopFormat;  // reported when GetAdapterDisplayMode succeeds
    UINT desktopWidth, desktopHeight, desktopRefresh;  // ... with these
    UINT modeCount;  // modes listed for D3DFMT_X8R8G8B8 (none for other formats)
    D3DDISPLAYMODE modes[8];
    DWORD maxAnisotropy;      // the device's MaxAnisotropy
    DWORD textureFilterCaps;  // the device's TextureFilterCaps (D3DPTFILTERCAPS_*)
} D3d9DoubleConfig;

// A new double with one reference; the log starts empty.
IDirect3D9* D3d9DoubleCreate(const D3d9DoubleConfig* config);

// The calls so far, each followed by ';'.
const char* D3d9DoubleLog(void);
void D3d9DoubleClearLog(void);

// The parameters of the last CreateDevice and of the last Reset (zeroed before any).
const D3DPRESENT_PARAMETERS* D3d9DoubleCreateParameters(void);
const D3DPRESENT_PARAMETERS* D3d9DoubleResetParameters(void);

// References still held on the object and on its device (0 once released, -1 if never made).
LONG D3d9DoubleObjectReferences(void);
LONG D3d9DoubleDeviceReferences(void);

// The device's drawing side, for the scene driver: it answers the cooperative-level test as
// set, accepts every state, transform and draw, makes vertex and index buffers, textures (any
// size and format, lockable level by level), vertex declarations and shaders in process memory,
// and counts. It keeps the states that decide what a draw puts on screen, starting from a fresh
// device's defaults, and records them at every draw (D3d9DoubleDraws). Methods it does not model
// answer E_NOTIMPL and are counted as unexpected.
typedef struct D3d9DoubleCounts {
    int clears, beginScenes, endScenes, presents;
    int draws;  // DrawPrimitive and DrawIndexedPrimitive
    int renderStates, samplerStates, stageStates, transforms, textures;
    int unexpected;
    DWORD lastDrawColour;     // colour of vertex 0 at the last draw (0 for an indexed one)
    int presentsAtFirstDraw;  // Present calls made before the first draw
} D3d9DoubleCounts;

// Every state the double keeps, as a draw saw it: all render states, samplers 0-3, texture
// stages 0-1 and the textures of stages 0-3 (a fresh device has zeros except where
// ResetDeviceState says otherwise).
#define D3D9_DOUBLE_SAMPLERS 4
#define D3D9_DOUBLE_STAGES 2
typedef struct D3d9DoubleState {
    DWORD render[256];
    DWORD sampler[D3D9_DOUBLE_SAMPLERS][D3DSAMP_DMAPOFFSET + 1];
    DWORD stage[D3D9_DOUBLE_STAGES][D3DTSS_CONSTANT + 1];
    IDirect3DBaseTexture9* texture[D3D9_DOUBLE_SAMPLERS];
} D3d9DoubleState;

// One draw and the device's states when it was made.
typedef struct D3d9DoubleDraw {
    BOOL indexed;  // DrawIndexedPrimitive rather than DrawPrimitive
    D3DPRIMITIVETYPE type;
    UINT primitives;
    DWORD cull, zEnable, zWrite, zFunc, alphaBlend, srcBlend, destBlend;
    IDirect3DBaseTexture9* texture[2];  // stages 0 and 1
    DWORD addressU[2], addressV[2];     // samplers 0 and 1
    DWORD magFilter[2], minFilter[2];
    IDirect3DVertexShader9* vertexShader;
    IDirect3DPixelShader9* pixelShader;
    DWORD fvf;                                 // 0 while a declaration is in use
    IDirect3DVertexDeclaration9* declaration;  // null while an FVF is in use
    // From the vertex buffer bound to stream 0, for DrawPrimitive: vertex 0's colour and
    // vertex 1's x (0 when no buffer is bound).
    DWORD colour;
    float vertex1X;
    D3d9DoubleState state;
} D3d9DoubleDraw;

#define D3D9_DOUBLE_MAX_DRAWS 512

void D3d9DoubleSetCooperativeLevel(HRESULT result);
const D3d9DoubleCounts* D3d9DoubleDeviceCounts(void);
// The draws since the counts were last reset, in order; the first D3D9_DOUBLE_MAX_DRAWS are kept.
const D3d9DoubleDraw* D3d9DoubleDraws(int* count);
void D3d9DoubleResetCounts(void);
// A text trace of every device call with its arguments, one line each, objects named by the
// order the double made them: for comparing the call sequence of a piece of drawing code before
// and after a change that should not alter it. Start clears the trace; Stop ends it and returns it.
void D3d9DoubleTraceStart(void);
const char* D3d9DoubleTraceStop(void);
// Failures for the error paths of code that makes textures: the `createNumber`th CreateTexture
// from now on and every one after it answer D3DERR_OUTOFVIDEOMEMORY (0: none fails); LockRect
// answers `lockResult` and UpdateTexture `updateResult` when those are failures. D3d9DoubleCreate
// clears them.
void D3d9DoubleFailTextures(int createNumber, HRESULT lockResult, HRESULT updateResult);
// Textures made and not yet released to their last reference since D3d9DoubleCreate.
int D3d9DoubleLiveTextures(void);
// The device itself, without going through the object (for tests that drive drawing code).
IDirect3DDevice9* D3d9DoubleDevice(void);

#ifdef __cplusplus
}
#endif
