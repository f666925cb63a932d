// The recording double of tests/d3d9_double.h. Written in C so the interfaces' method tables can
// be filled by member name: every slot first points at a catch-all that logs "unexpected", then
// the modelled methods take their slots.
#include "tests/d3d9_double.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char callLog[8192];
static D3d9DoubleConfig settings;
static D3DPRESENT_PARAMETERS createParameters;
static D3DPRESENT_PARAMETERS resetParameters;

typedef struct {
    IDirect3D9 iface;
    LONG references;
} ObjectDouble;

typedef struct {
    IDirect3DDevice9 iface;
    LONG references;
} DeviceDouble;

static ObjectDouble object;
static DeviceDouble device;
static BOOL objectMade;
static BOOL deviceMade;
static IDirect3D9Vtbl objectMethods;
static IDirect3DDevice9Vtbl deviceMethods;

static void Note(const char* entry) {
    size_t used = strlen(callLog);
    snprintf(callLog + used, sizeof callLog - used, "%s;", entry);
}

// Stands in for every method the double does not model; the x64 calling convention lets one
// function take any argument list it ignores.
static HRESULT STDMETHODCALLTYPE Unexpected(void* self) {
    (void)self;
    Note("unexpected");
    return E_NOTIMPL;
}

static void FillWithUnexpected(void* table, size_t size) {
    void** slots = (void**)table;
    for (size_t i = 0; i < size / sizeof(void*); ++i) slots[i] = (void*)Unexpected;
}

/* The Direct3D object. */

static HRESULT STDMETHODCALLTYPE ObjectQueryInterface(IDirect3D9* self, REFIID iid, void** out) {
    (void)self;
    (void)iid;
    *out = NULL;
    return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE ObjectAddRef(IDirect3D9* self) {
    (void)self;
    return (ULONG)++object.references;
}

static ULONG STDMETHODCALLTYPE ObjectRelease(IDirect3D9* self) {
    (void)self;
    Note("release d3d");
    return (ULONG)--object.references;
}

static HRESULT STDMETHODCALLTYPE ObjectGetDeviceCaps(IDirect3D9* self, UINT adapter, D3DDEVTYPE type,
                                               D3DCAPS9* caps) {
    (void)self;
    Note(adapter == 0 && type == D3DDEVTYPE_HAL ? "caps" : "caps of another adapter");
    if (SUCCEEDED(settings.capsResult)) caps->PixelShaderVersion = settings.pixelShaderVersion;
    return settings.capsResult;
}

static HRESULT STDMETHODCALLTYPE ObjectCheckDeviceMultiSampleType(IDirect3D9* self, UINT adapter,
                                                            D3DDEVTYPE type, D3DFORMAT format,
                                                            BOOL windowed,
                                                            D3DMULTISAMPLE_TYPE samples,
                                                            DWORD* quality) {
    (void)self;
    (void)quality;
    char entry[64];
    snprintf(entry, sizeof entry, "samples %d%s", (int)samples,
             adapter == 0 && type == D3DDEVTYPE_HAL && format == D3DFMT_D16 && !windowed
                 ? ""
                 : " (other surface)");
    Note(entry);
    if (samples == D3DMULTISAMPLE_2_SAMPLES && settings.twoSamples) return D3D_OK;
    if (samples == D3DMULTISAMPLE_4_SAMPLES && settings.fourSamples) return D3D_OK;
    return D3DERR_NOTAVAILABLE;
}

static HRESULT STDMETHODCALLTYPE ObjectGetAdapterDisplayMode(IDirect3D9* self, UINT adapter,
                                                       D3DDISPLAYMODE* mode) {
    (void)self;
    (void)adapter;
    Note("mode");
    if (SUCCEEDED(settings.displayModeResult)) {
        memset(mode, 0, sizeof *mode);
        mode->Format = settings.desktopFormat;
        mode->Width = settings.desktopWidth;
        mode->Height = settings.desktopHeight;
        mode->RefreshRate = settings.desktopRefresh;
    }
    return settings.displayModeResult;
}

static UINT STDMETHODCALLTYPE ObjectGetAdapterModeCount(IDirect3D9* self, UINT adapter,
                                                        D3DFORMAT format) {
    (void)self;
    (void)adapter;
    Note("modes");
    return format == D3DFMT_X8R8G8B8 ? settings.modeCount : 0;
}

static HRESULT STDMETHODCALLTYPE ObjectEnumAdapterModes(IDirect3D9* self, UINT adapter,
                                                        D3DFORMAT format, UINT index,
                                                        D3DDISPLAYMODE* mode) {
    (void)self;
    (void)adapter;
    if (format != D3DFMT_X8R8G8B8 || index >= settings.modeCount || index >= 8)
        return D3DERR_INVALIDCALL;
    *mode = settings.modes[index];
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE ObjectCreateDevice(IDirect3D9* self, UINT adapter, D3DDEVTYPE type,
                                              HWND focus, DWORD flags,
                                              D3DPRESENT_PARAMETERS* parameters,
                                              IDirect3DDevice9** out) {
    (void)self;
    (void)adapter;
    (void)type;
    (void)focus;
    const BOOL hardware = (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0;
    Note(hardware ? "create hw" : "create sw");
    createParameters = *parameters;
    const HRESULT result = hardware ? settings.hardwareCreate : settings.softwareCreate;
    if (FAILED(result)) {
        *out = NULL;
        return result;
    }
    device.references = 1;
    deviceMade = TRUE;
    *out = &device.iface;
    return D3D_OK;
}

/* The device. */

static ULONG STDMETHODCALLTYPE DeviceAddRef(IDirect3DDevice9* self) {
    (void)self;
    return (ULONG)++device.references;
}

static ULONG STDMETHODCALLTYPE DeviceRelease(IDirect3DDevice9* self) {
    (void)self;
    Note("release device");
    return (ULONG)--device.references;
}

static HRESULT STDMETHODCALLTYPE DeviceEvictManagedResources(IDirect3DDevice9* self) {
    (void)self;
    Note("evict");
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceReset(IDirect3DDevice9* self, D3DPRESENT_PARAMETERS* parameters) {
    (void)self;
    Note("reset");
    resetParameters = *parameters;
    return D3D_OK;
}

/* The drawing side of the device. */

static D3d9DoubleCounts counts;
static HRESULT cooperativeLevel = D3D_OK;

static HRESULT STDMETHODCALLTYPE DeviceUnexpected(void* self) {
    (void)self;
    ++counts.unexpected;
    return E_NOTIMPL;
}

/* Vertex buffers: bytes in process memory. */
typedef struct {
    IDirect3DVertexBuffer9 iface;
    LONG references;
    UINT length;
    unsigned char* bytes;
} BufferDouble;

static IDirect3DVertexBuffer9Vtbl bufferMethods;
static BufferDouble* boundBuffer;

static ULONG STDMETHODCALLTYPE BufferAddRef(IDirect3DVertexBuffer9* self) {
    return (ULONG)++((BufferDouble*)self)->references;
}

static ULONG STDMETHODCALLTYPE BufferRelease(IDirect3DVertexBuffer9* self) {
    BufferDouble* buffer = (BufferDouble*)self;
    const LONG left = --buffer->references;
    if (left == 0) {
        if (boundBuffer == buffer) boundBuffer = NULL;
        free(buffer->bytes);
        free(buffer);
    }
    return (ULONG)left;
}

static HRESULT STDMETHODCALLTYPE BufferLock(IDirect3DVertexBuffer9* self, UINT offset, UINT size,
                                            void** data, DWORD flags) {
    BufferDouble* buffer = (BufferDouble*)self;
    (void)size;
    (void)flags;
    if (offset > buffer->length) return D3DERR_INVALIDCALL;
    *data = buffer->bytes + offset;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE BufferUnlock(IDirect3DVertexBuffer9* self) {
    (void)self;
    return D3D_OK;
}

/* Textures: every level a block of process memory, 4 bytes a texel (enough for any format the
   scene uses). */
typedef struct {
    IDirect3DTexture9 iface;
    LONG references;
    UINT width, height, levels;
    D3DFORMAT format;
    D3DPOOL pool;
    unsigned char* level[16];
} TextureDouble;

static IDirect3DTexture9Vtbl textureMethods;

static UINT LevelSize(UINT size, UINT level) {
    const UINT shifted = size >> level;
    return shifted == 0 ? 1 : shifted;
}

/* Level sizes padded to whole 4 x 4 blocks, so block formats fit in the same memory. */
static UINT PaddedSize(UINT size, UINT level) { return (LevelSize(size, level) + 3) & ~3u; }

static ULONG STDMETHODCALLTYPE TextureAddRef(IDirect3DTexture9* self) {
    return (ULONG)++((TextureDouble*)self)->references;
}

static ULONG STDMETHODCALLTYPE TextureRelease(IDirect3DTexture9* self) {
    TextureDouble* texture = (TextureDouble*)self;
    const LONG left = --texture->references;
    if (left == 0) {
        for (UINT i = 0; i < texture->levels; ++i) free(texture->level[i]);
        free(texture);
    }
    return (ULONG)left;
}

static DWORD STDMETHODCALLTYPE TextureGetLevelCount(IDirect3DTexture9* self) {
    return ((TextureDouble*)self)->levels;
}

static HRESULT STDMETHODCALLTYPE TextureGetLevelDesc(IDirect3DTexture9* self, UINT level,
                                                     D3DSURFACE_DESC* desc) {
    TextureDouble* texture = (TextureDouble*)self;
    if (level >= texture->levels) return D3DERR_INVALIDCALL;
    memset(desc, 0, sizeof *desc);
    desc->Format = texture->format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Pool = texture->pool;
    desc->Width = LevelSize(texture->width, level);
    desc->Height = LevelSize(texture->height, level);
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE TextureLockRect(IDirect3DTexture9* self, UINT level,
                                                 D3DLOCKED_RECT* locked, const RECT* rect,
                                                 DWORD flags) {
    TextureDouble* texture = (TextureDouble*)self;
    (void)rect;
    (void)flags;
    if (level >= texture->levels) return D3DERR_INVALIDCALL;
    locked->Pitch = (INT)(PaddedSize(texture->width, level) * 4);
    locked->pBits = texture->level[level];
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE TextureUnlockRect(IDirect3DTexture9* self, UINT level) {
    (void)self;
    (void)level;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceTestCooperativeLevel(IDirect3DDevice9* self) {
    (void)self;
    return cooperativeLevel;
}

static UINT STDMETHODCALLTYPE DeviceGetAvailableTextureMem(IDirect3DDevice9* self) {
    (void)self;
    return 512u * 1024 * 1024;
}

static HRESULT STDMETHODCALLTYPE DeviceGetDeviceCaps(IDirect3DDevice9* self, D3DCAPS9* caps) {
    (void)self;
    memset(caps, 0, sizeof *caps);
    caps->MaxTextureWidth = 4096;
    caps->MaxTextureHeight = 4096;
    caps->PixelShaderVersion = settings.pixelShaderVersion;
    caps->VertexShaderVersion = 0xFFFE0101;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceCreateVertexBuffer(IDirect3DDevice9* self, UINT length,
                                                          DWORD usage, DWORD fvf, D3DPOOL pool,
                                                          IDirect3DVertexBuffer9** out,
                                                          HANDLE* shared) {
    (void)self;
    (void)usage;
    (void)fvf;
    (void)pool;
    (void)shared;
    BufferDouble* buffer = (BufferDouble*)calloc(1, sizeof *buffer);
    buffer->iface.lpVtbl = &bufferMethods;
    buffer->references = 1;
    buffer->length = length;
    buffer->bytes = (unsigned char*)calloc(length ? length : 1, 1);
    *out = &buffer->iface;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceCreateTexture(IDirect3DDevice9* self, UINT width,
                                                     UINT height, UINT levels, DWORD usage,
                                                     D3DFORMAT format, D3DPOOL pool,
                                                     IDirect3DTexture9** out, HANDLE* shared) {
    (void)self;
    (void)usage;
    (void)shared;
    if (width == 0 || height == 0 || levels == 0 || levels > 16) return D3DERR_INVALIDCALL;
    TextureDouble* texture = (TextureDouble*)calloc(1, sizeof *texture);
    texture->iface.lpVtbl = &textureMethods;
    texture->references = 1;
    texture->width = width;
    texture->height = height;
    texture->levels = levels;
    texture->format = format;
    texture->pool = pool;
    for (UINT i = 0; i < levels; ++i)
        texture->level[i] =
            (unsigned char*)calloc((size_t)PaddedSize(width, i) * PaddedSize(height, i), 4);
    *out = &texture->iface;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceUpdateTexture(IDirect3DDevice9* self,
                                                     IDirect3DBaseTexture9* from,
                                                     IDirect3DBaseTexture9* to) {
    (void)self;
    (void)from;
    (void)to;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceClear(IDirect3DDevice9* self, DWORD count,
                                             const D3DRECT* rects, DWORD flags, D3DCOLOR colour,
                                             float z, DWORD stencil) {
    (void)self;
    (void)count;
    (void)rects;
    (void)flags;
    (void)colour;
    (void)z;
    (void)stencil;
    ++counts.clears;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceBeginScene(IDirect3DDevice9* self) {
    (void)self;
    ++counts.beginScenes;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceEndScene(IDirect3DDevice9* self) {
    (void)self;
    ++counts.endScenes;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DevicePresent(IDirect3DDevice9* self, const RECT* from,
                                               const RECT* to, HWND window,
                                               const RGNDATA* dirty) {
    (void)self;
    (void)from;
    (void)to;
    (void)window;
    (void)dirty;
    ++counts.presents;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetRenderState(IDirect3DDevice9* self,
                                                      D3DRENDERSTATETYPE state, DWORD value) {
    (void)self;
    (void)state;
    (void)value;
    ++counts.renderStates;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetSamplerState(IDirect3DDevice9* self, DWORD sampler,
                                                       D3DSAMPLERSTATETYPE type, DWORD value) {
    (void)self;
    (void)sampler;
    (void)type;
    (void)value;
    ++counts.samplerStates;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetTextureStageState(IDirect3DDevice9* self, DWORD stage,
                                                            D3DTEXTURESTAGESTATETYPE type,
                                                            DWORD value) {
    (void)self;
    (void)stage;
    (void)type;
    (void)value;
    ++counts.stageStates;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetTransform(IDirect3DDevice9* self,
                                                    D3DTRANSFORMSTATETYPE state,
                                                    const D3DMATRIX* matrix) {
    (void)self;
    (void)state;
    (void)matrix;
    ++counts.transforms;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetTexture(IDirect3DDevice9* self, DWORD stage,
                                                  IDirect3DBaseTexture9* texture) {
    (void)self;
    (void)stage;
    (void)texture;
    ++counts.textures;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetFVF(IDirect3DDevice9* self, DWORD fvf) {
    (void)self;
    (void)fvf;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetStreamSource(IDirect3DDevice9* self, UINT stream,
                                                       IDirect3DVertexBuffer9* buffer,
                                                       UINT offset, UINT stride) {
    (void)self;
    (void)offset;
    (void)stride;
    if (stream == 0)
        boundBuffer = buffer != NULL && buffer->lpVtbl == &bufferMethods ? (BufferDouble*)buffer
                                                                         : NULL;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceDrawPrimitive(IDirect3DDevice9* self,
                                                     D3DPRIMITIVETYPE type, UINT start,
                                                     UINT count) {
    (void)self;
    (void)type;
    (void)start;
    (void)count;
    if (counts.draws == 0) counts.presentsAtFirstDraw = counts.presents;
    counts.lastDrawColour = 0;
    if (boundBuffer != NULL && boundBuffer->length >= 16)
        memcpy(&counts.lastDrawColour, boundBuffer->bytes + 12, 4);
    if (counts.draws < 64 && boundBuffer != NULL && boundBuffer->length >= 36)
        memcpy(&counts.vertex1X[counts.draws], boundBuffer->bytes + 32, 4);
    ++counts.draws;
    return D3D_OK;
}

void D3d9DoubleSetCooperativeLevel(HRESULT result) { cooperativeLevel = result; }

const D3d9DoubleCounts* D3d9DoubleDeviceCounts(void) { return &counts; }

void D3d9DoubleResetCounts(void) { memset(&counts, 0, sizeof counts); }

IDirect3DDevice9* D3d9DoubleDevice(void) { return &device.iface; }

IDirect3D9* D3d9DoubleCreate(const D3d9DoubleConfig* config) {
    settings = *config;
    callLog[0] = '\0';
    memset(&createParameters, 0, sizeof createParameters);
    memset(&resetParameters, 0, sizeof resetParameters);

    FillWithUnexpected(&objectMethods, sizeof objectMethods);
    objectMethods.QueryInterface = ObjectQueryInterface;
    objectMethods.AddRef = ObjectAddRef;
    objectMethods.Release = ObjectRelease;
    objectMethods.GetDeviceCaps = ObjectGetDeviceCaps;
    objectMethods.CheckDeviceMultiSampleType = ObjectCheckDeviceMultiSampleType;
    objectMethods.GetAdapterDisplayMode = ObjectGetAdapterDisplayMode;
    objectMethods.GetAdapterModeCount = ObjectGetAdapterModeCount;
    objectMethods.EnumAdapterModes = ObjectEnumAdapterModes;
    objectMethods.CreateDevice = ObjectCreateDevice;

    FillWithUnexpected(&deviceMethods, sizeof deviceMethods);
    {
        void** slots = (void**)&deviceMethods;
        for (size_t i = 0; i < sizeof deviceMethods / sizeof(void*); ++i)
            slots[i] = (void*)DeviceUnexpected;
    }
    deviceMethods.AddRef = DeviceAddRef;
    deviceMethods.Release = DeviceRelease;
    deviceMethods.EvictManagedResources = DeviceEvictManagedResources;
    deviceMethods.Reset = DeviceReset;
    deviceMethods.TestCooperativeLevel = DeviceTestCooperativeLevel;
    deviceMethods.GetAvailableTextureMem = DeviceGetAvailableTextureMem;
    deviceMethods.GetDeviceCaps = DeviceGetDeviceCaps;
    deviceMethods.CreateVertexBuffer = DeviceCreateVertexBuffer;
    deviceMethods.CreateTexture = DeviceCreateTexture;
    deviceMethods.UpdateTexture = DeviceUpdateTexture;
    deviceMethods.Clear = DeviceClear;
    deviceMethods.BeginScene = DeviceBeginScene;
    deviceMethods.EndScene = DeviceEndScene;
    deviceMethods.Present = DevicePresent;
    deviceMethods.SetRenderState = DeviceSetRenderState;
    deviceMethods.SetSamplerState = DeviceSetSamplerState;
    deviceMethods.SetTextureStageState = DeviceSetTextureStageState;
    deviceMethods.SetTransform = DeviceSetTransform;
    deviceMethods.SetTexture = DeviceSetTexture;
    deviceMethods.SetFVF = DeviceSetFVF;
    deviceMethods.SetStreamSource = DeviceSetStreamSource;
    deviceMethods.DrawPrimitive = DeviceDrawPrimitive;

    FillWithUnexpected(&bufferMethods, sizeof bufferMethods);
    bufferMethods.AddRef = BufferAddRef;
    bufferMethods.Release = BufferRelease;
    bufferMethods.Lock = BufferLock;
    bufferMethods.Unlock = BufferUnlock;

    FillWithUnexpected(&textureMethods, sizeof textureMethods);
    textureMethods.AddRef = TextureAddRef;
    textureMethods.Release = TextureRelease;
    textureMethods.GetLevelCount = TextureGetLevelCount;
    textureMethods.GetLevelDesc = TextureGetLevelDesc;
    textureMethods.LockRect = TextureLockRect;
    textureMethods.UnlockRect = TextureUnlockRect;
    D3d9DoubleResetCounts();
    cooperativeLevel = D3D_OK;
    boundBuffer = NULL;

    object.iface.lpVtbl = &objectMethods;
    object.references = 1;
    objectMade = TRUE;
    device.iface.lpVtbl = &deviceMethods;
    device.references = 0;
    deviceMade = FALSE;
    return &object.iface;
}

const char* D3d9DoubleLog(void) { return callLog; }

void D3d9DoubleClearLog(void) { callLog[0] = '\0'; }

const D3DPRESENT_PARAMETERS* D3d9DoubleCreateParameters(void) { return &createParameters; }

const D3DPRESENT_PARAMETERS* D3d9DoubleResetParameters(void) { return &resetParameters; }

LONG D3d9DoubleObjectReferences(void) { return objectMade ? object.references : -1; }

LONG D3d9DoubleDeviceReferences(void) { return deviceMade ? device.references : -1; }
