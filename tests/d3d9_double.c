// The recording double of tests/d3d9_double.h. Written in C so the interfaces' method tables can
// be filled by member name: every slot first points at a catch-all that logs "unexpected", then
// the modelled methods take their slots.
#include "tests/d3d9_double.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// There are two separate records. This one takes short entries through Note: the queries to the
// Direct3D object, and the creation, reset, eviction and release of the device. The trace further
// down takes drawing-side calls with their arguments, and only while it is switched on.
static char callLog[8192];
static D3d9DoubleConfig settings;
// Copies of what the caller passed to the last CreateDevice and the last Reset. D3d9DoubleCreate
// zeroes both, so they read as zeros until such a call is made.
static D3DPRESENT_PARAMETERS createParameters;
static D3DPRESENT_PARAMETERS resetParameters;

// The Direct3D object and the device exist once each, as statics, so their methods ignore self and
// work on the globals. A count of zero frees nothing, which lets a test still read the count after
// the last release.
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
// These tell an object that was never made from one whose count has fallen to zero. A release does
// not clear them.
static BOOL objectMade;
static BOOL deviceMade;
// The slots are null until D3d9DoubleCreate fills them, so no method can be called before its
// first run.
static IDirect3D9Vtbl objectMethods;
static IDirect3DDevice9Vtbl deviceMethods;

// Appends at the end of the text, so asking for the caps and then the display mode leaves
// "caps;mode;".
static void Note(const char* entry) {
    size_t used = strlen(callLog);
    // In a full log, used is 8191 and the size passed is 1, so snprintf writes only the
    // terminator: further entries are cut or dropped, and nothing is written past the array.
    snprintf(callLog + used, sizeof callLog - used, "%s;", entry);
}

// Stands in for every method the double does not model; the x64 calling convention lets one
// function take any argument list it ignores.
static HRESULT STDMETHODCALLTYPE Unexpected(void* self) {
    (void)self;
    // Unmodelled slots of the device do not end up here: they lead to DeviceUnexpected, which
    // writes to the counts and the trace instead of this log.
    Note("unexpected");
    return E_NOTIMPL;
}

// A method table is a plain run of function pointers, so its size over the pointer size is the
// number of slots: 136 bytes on x64 are the 17 methods of IDirect3D9. It overwrites every slot, so
// it has to run before the modelled methods are assigned.
static void FillWithUnexpected(void* table, size_t size) {
    void** slots = (void**)table;
    for (size_t i = 0; i < size / sizeof(void*); ++i)
        slots[i] = (void*)Unexpected;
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

// Releases are logged and AddRef is not, so the log shows the order in which a program lets go,
// such as "release device;release d3d;".
static ULONG STDMETHODCALLTYPE ObjectRelease(IDirect3D9* self) {
    (void)self;
    Note("release d3d");
    return (ULONG)--object.references;
}

// Writes PixelShaderVersion alone and leaves the rest of the caller's structure as it was, unlike
// DeviceGetDeviceCaps, which zeroes it first. With a failing capsResult nothing is written.
static HRESULT STDMETHODCALLTYPE ObjectGetDeviceCaps(IDirect3D9* self, UINT adapter,
                                                     D3DDEVTYPE type, D3DCAPS9* caps) {
    (void)self;
    Note(adapter == 0 && type == D3DDEVTYPE_HAL ? "caps" : "caps of another adapter");
    if (SUCCEEDED(settings.capsResult))
        caps->PixelShaderVersion = settings.pixelShaderVersion;
    return settings.capsResult;
}

// Grants 2 and 4 samples by one switch each and refuses other counts. colourMaxSamples, unless 0,
// further limits X8R8G8B8 alone: with both switches on and a limit of 2, 4 samples are refused for
// colour but granted for D16. A program thus has to ask about both surfaces. The quality value is
// not written.
static HRESULT STDMETHODCALLTYPE ObjectCheckDeviceMultiSampleType(IDirect3D9* self, UINT adapter,
                                                                  D3DDEVTYPE type, D3DFORMAT format,
                                                                  BOOL windowed,
                                                                  D3DMULTISAMPLE_TYPE samples,
                                                                  DWORD* quality) {
    (void)self;
    (void)quality;
    // This only labels the log entry. A query for a windowed surface or another adapter gets the
    // same answer as the expected one, but its entry ends in "(other surface)".
    const BOOL fullScreenHal = adapter == 0 && type == D3DDEVTYPE_HAL && !windowed;
    const char* surface = !fullScreenHal              ? " (other surface)"
                          : format == D3DFMT_D16      ? " depth"
                          : format == D3DFMT_X8R8G8B8 ? " colour"
                                                      : " (other surface)";
    char entry[64];
    snprintf(entry, sizeof entry, "samples %d%s", (int)samples, surface);
    Note(entry);
    if (format == D3DFMT_X8R8G8B8 && settings.colourMaxSamples != 0 &&
        (UINT)samples > settings.colourMaxSamples)
        return D3DERR_NOTAVAILABLE;
    if (samples == D3DMULTISAMPLE_2_SAMPLES && settings.twoSamples)
        return D3D_OK;
    if (samples == D3DMULTISAMPLE_4_SAMPLES && settings.fourSamples)
        return D3D_OK;
    return D3DERR_NOTAVAILABLE;
}

static HRESULT STDMETHODCALLTYPE ObjectGetAdapterDisplayMode(IDirect3D9* self, UINT adapter,
                                                             D3DDISPLAYMODE* mode) {
    (void)self;
    (void)adapter;
    Note("mode");
    // On a failing result the caller's structure stays untouched.
    if (SUCCEEDED(settings.displayModeResult)) {
        memset(mode, 0, sizeof *mode);
        mode->Format = settings.desktopFormat;
        mode->Width = settings.desktopWidth;
        mode->Height = settings.desktopHeight;
        mode->RefreshRate = settings.desktopRefresh;
    }
    return settings.displayModeResult;
}

// Only X8R8G8B8 has modes; other formats count 0. The count query is logged and the enumeration
// calls are not, so the log does not grow with the length of the mode list.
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
    // No entry past index 7 is read, even when modeCount claims more.
    if (format != D3DFMT_X8R8G8B8 || index >= settings.modeCount || index >= 8)
        return D3DERR_INVALIDCALL;
    *mode = settings.modes[index];
    return D3D_OK;
}

// Picks the result by the vertex processing flag. A failing multisampledCreate then replaces it
// for requests with samples, so a test can make only those fail. With hardwareCreate failing, a
// program that falls back to software leaves "create hw;create sw;" in the log.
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
    // Copied before the outcome is known, so after several attempts this holds the last one,
    // whether it succeeded or not.
    createParameters = *parameters;
    HRESULT result = hardware ? settings.hardwareCreate : settings.softwareCreate;
    if (FAILED(settings.multisampledCreate) && parameters->MultiSampleType != D3DMULTISAMPLE_NONE)
        result = settings.multisampledCreate;
    if (FAILED(result)) {
        *out = NULL;
        return result;
    }
    // The same static device is handed out each time, with its count set back to 1. Its states and
    // bindings are not reset here but in D3d9DoubleCreate.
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

// Records the parameters and succeeds. States, bindings and counts stay as they were, so later
// draw records still show what was set before the reset.
static HRESULT STDMETHODCALLTYPE DeviceReset(IDirect3DDevice9* self,
                                             D3DPRESENT_PARAMETERS* parameters) {
    (void)self;
    Note("reset");
    resetParameters = *parameters;
    return D3D_OK;
}

/* The drawing side of the device. */

static D3d9DoubleCounts counts;
// Only TestCooperativeLevel reads this. While a test plays a lost device, Present, Clear and the
// draws go on returning D3D_OK.
static HRESULT cooperativeLevel = D3D_OK;
// One sequence serves all kinds of object: a buffer made first is buffer#1 and the texture after
// it texture#2. D3d9DoubleCreate restarts it, so equal call sequences give equal numbers in the
// trace.
static int nextObjectId;

/* The texture failures a test asked for (D3d9DoubleFailTextures), and the textures alive. */
static int createsBeforeFailure; /* CreateTexture calls still to succeed; -1: all of them */
// A success code here means that no failure was asked for.
static HRESULT lockFailure, updateFailure;
static int liveTextures;

/* The states a draw is recorded with, as a fresh device has them. */
static DWORD renderStates[256];
// The + 1 makes the highest state number a valid index: D3DSAMP_DMAPOFFSET is 13, so there are 14
// entries. The stage table below is sized in the same way.
static DWORD samplerStates[D3D9_DOUBLE_SAMPLERS][D3DSAMP_DMAPOFFSET + 1];
static DWORD stageStates[D3D9_DOUBLE_STAGES][D3DTSS_CONSTANT + 1];
// Bound textures, shaders and the declaration are kept without taking a reference. The pointers
// are copied into draw records for comparison and are not followed, so they may outlast the
// objects they name.
static IDirect3DBaseTexture9* boundTextures[8];
static IDirect3DVertexShader9* boundVertexShader;
static IDirect3DPixelShader9* boundPixelShader;
static DWORD boundFvf;
static IDirect3DVertexDeclaration9* boundDeclaration;
// Filled from index 0 after each reset of the counts, with counts.draws as the next index.
static D3d9DoubleDraw draws[D3D9_DOUBLE_MAX_DRAWS];

/* The trace: one line per device call while it is on. */
static char* trace;
// traceUsed leaves out the terminator, and traceSize is what is allocated. The block is kept when
// a trace stops and is used again by the next one.
static size_t traceUsed, traceSize;
static BOOL tracing;

static void Trace(const char* format, ...) {
    if (!tracing)
        return;
    va_list args;
    va_start(args, format);
    char line[512];
    const int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n <= 0)
        return;
    // vsnprintf returns the length the whole text would have had: for 600 characters n is 600
    // while the array holds 511, so the length is cut to 511.
    const size_t length = (size_t)n < sizeof line ? (size_t)n : sizeof line - 1;
    // The 2 covers the line end and the terminator. Growing doubles the sum: a first line of 10
    // characters gets (0 + 10 + 2) * 2 = 24 bytes. If realloc fails, this line is dropped and the
    // text so far stays valid.
    if (traceUsed + length + 2 > traceSize) {
        const size_t grown = (traceSize + length + 2) * 2;
        char* bigger = (char*)realloc(trace, grown);
        if (bigger == NULL)
            return;
        trace = bigger;
        traceSize = grown;
    }
    memcpy(trace + traceUsed, line, length);
    traceUsed += length;
    trace[traceUsed++] = '\n';
    // The terminator is written without moving traceUsed, so the text is complete after each line
    // and the next line starts on top of it.
    trace[traceUsed] = '\0';
}

// Only the states named here get a value and the others start at zero, so a zero in a draw record
// can simply mean that nothing has set that state.
static void ResetDeviceState(void) {
    memset(renderStates, 0, sizeof renderStates);
    renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
    renderStates[D3DRS_ZWRITEENABLE] = TRUE;
    renderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates[D3DRS_ALPHABLENDENABLE] = FALSE;
    renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    renderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    memset(stageStates, 0, sizeof stageStates);
    for (int stage = 0; stage < D3D9_DOUBLE_SAMPLERS; ++stage) {
        memset(samplerStates[stage], 0, sizeof samplerStates[stage]);
        samplerStates[stage][D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        samplerStates[stage][D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        samplerStates[stage][D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        samplerStates[stage][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    }
    memset(boundTextures, 0, sizeof boundTextures);
    boundVertexShader = NULL;
    boundPixelShader = NULL;
    boundFvf = 0;
    boundDeclaration = NULL;
}

// Takes the device slots that have no function of their own, QueryInterface among them. A test
// that requires counts.unexpected to be 0 learns of a device call the double does not model.
static HRESULT STDMETHODCALLTYPE DeviceUnexpected(void* self) {
    (void)self;
    ++counts.unexpected;
    Trace("unexpected");
    return E_NOTIMPL;
}

/* Vertex and index buffers: bytes in process memory. */
typedef struct {
    // Has to stay the first member: the methods cast the interface pointer they receive to the
    // whole object, and IdOf reads the method table from the object's first bytes. The index
    // buffer and the texture below depend on this too.
    IDirect3DVertexBuffer9 iface;
    LONG references;
    int id;
    UINT length;
    unsigned char* bytes;
} BufferDouble;

typedef struct {
    IDirect3DIndexBuffer9 iface;
    LONG references;
    int id;
    UINT length;
    unsigned char* bytes;
} IndexBufferDouble;

static IDirect3DVertexBuffer9Vtbl bufferMethods;
static IDirect3DIndexBuffer9Vtbl indexBufferMethods;
// The vertex buffer on stream 0, or NULL. Unlike the bound textures it is followed, since
// RecordDraw reads its bytes; no reference is held for it.
static BufferDouble* boundBuffer;

static ULONG STDMETHODCALLTYPE BufferAddRef(IDirect3DVertexBuffer9* self) {
    return (ULONG)++((BufferDouble*)self)->references;
}

static ULONG STDMETHODCALLTYPE BufferRelease(IDirect3DVertexBuffer9* self) {
    BufferDouble* buffer = (BufferDouble*)self;
    // Kept in a local variable because the buffer may be freed before the count is returned.
    const LONG left = --buffer->references;
    Trace("release buffer#%d %ld", buffer->id, (long)left);
    if (left == 0) {
        // Without this, a draw after the last release would read freed memory in RecordDraw.
        if (boundBuffer == buffer)
            boundBuffer = NULL;
        free(buffer->bytes);
        free(buffer);
    }
    return (ULONG)left;
}

// Hands out the stored bytes themselves, so writes are in place at once and Unlock has nothing to
// copy. The size and flags only go to the trace: a discarding lock still finds the old contents.
// An offset equal to the length is accepted, a larger one refused.
static HRESULT STDMETHODCALLTYPE BufferLock(IDirect3DVertexBuffer9* self, UINT offset, UINT size,
                                            void** data, DWORD flags) {
    BufferDouble* buffer = (BufferDouble*)self;
    Trace("lock buffer#%d %u %u %lu", buffer->id, offset, size, (unsigned long)flags);
    if (offset > buffer->length)
        return D3DERR_INVALIDCALL;
    *data = buffer->bytes + offset;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE BufferUnlock(IDirect3DVertexBuffer9* self) {
    Trace("unlock buffer#%d", ((BufferDouble*)self)->id);
    return D3D_OK;
}

static ULONG STDMETHODCALLTYPE IndexBufferAddRef(IDirect3DIndexBuffer9* self) {
    return (ULONG)++((IndexBufferDouble*)self)->references;
}

// There is no binding to clear here, since SetIndices keeps no pointer.
static ULONG STDMETHODCALLTYPE IndexBufferRelease(IDirect3DIndexBuffer9* self) {
    IndexBufferDouble* buffer = (IndexBufferDouble*)self;
    const LONG left = --buffer->references;
    Trace("release indices#%d %ld", buffer->id, (long)left);
    if (left == 0) {
        free(buffer->bytes);
        free(buffer);
    }
    return (ULONG)left;
}

// Neither this nor the unlock is traced, unlike for vertex buffers, so index data being rewritten
// does not show in a trace.
static HRESULT STDMETHODCALLTYPE IndexBufferLock(IDirect3DIndexBuffer9* self, UINT offset,
                                                 UINT size, void** data, DWORD flags) {
    IndexBufferDouble* buffer = (IndexBufferDouble*)self;
    (void)size;
    (void)flags;
    if (offset > buffer->length)
        return D3DERR_INVALIDCALL;
    *data = buffer->bytes + offset;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE IndexBufferUnlock(IDirect3DIndexBuffer9* self) {
    (void)self;
    return D3D_OK;
}

/* Shaders and vertex declarations: objects with a reference count and nothing else. The three
   interfaces share their first slots (QueryInterface, AddRef, Release), so one table serves. */
typedef struct {
    // Takes the place of lpVtbl. COM callers find the methods through the first pointer in an
    // object, so this has to stay first.
    void** methods;
    LONG references;
    int id;
} ThingDouble;

// Slots 1 and 2 are filled with the two functions below, and the rest lead to Unexpected. Eight
// slots are more than the five methods each of these interfaces has.
static void* thingMethods[8];

static ULONG STDMETHODCALLTYPE ThingAddRef(void* self) {
    return (ULONG)++((ThingDouble*)self)->references;
}

static ULONG STDMETHODCALLTYPE ThingRelease(void* self) {
    ThingDouble* thing = (ThingDouble*)self;
    const LONG left = --thing->references;
    Trace("release thing#%d %ld", thing->id, (long)left);
    if (left == 0)
        free(thing);
    return (ULONG)left;
}

// The new object has one reference, which belongs to the caller of the create method; ThingRelease
// frees it when that is given up.
static void* NewThing(void) {
    ThingDouble* thing = (ThingDouble*)calloc(1, sizeof *thing);
    thing->methods = thingMethods;
    thing->references = 1;
    thing->id = ++nextObjectId;
    return thing;
}

/* Textures: every level a block of process memory, 4 bytes a texel (enough for any format the
   scene uses). */
typedef struct {
    IDirect3DTexture9 iface;
    LONG references;
    int id;
    // The size of level 0. The smaller levels are worked out from it by LevelSize when needed.
    UINT width, height, levels;
    D3DFORMAT format;
    D3DPOOL pool;
    // One block for each level, owned by the texture. The array's length is why CreateTexture
    // refuses more than 16 levels.
    unsigned char* level[16];
} TextureDouble;

static IDirect3DTexture9Vtbl textureMethods;

/* The number the trace gives an object the double made; 0 for none, -1 for a stranger. */
static int IdOf(const void* object) {
    if (object == NULL)
        return 0;
    // The kind is recognised by the address of the method table, so the object has to be alive
    // when it is passed. A table that is not one of the four below, even the device's own, gives
    // -1.
    const void* methods = *(const void* const*)object;
    if (methods == &textureMethods)
        return ((const TextureDouble*)object)->id;
    if (methods == &bufferMethods)
        return ((const BufferDouble*)object)->id;
    if (methods == &indexBufferMethods)
        return ((const IndexBufferDouble*)object)->id;
    if (methods == thingMethods)
        return ((const ThingDouble*)object)->id;
    return -1;
}

static UINT LevelSize(UINT size, UINT level) {
    // Each level halves the size but never goes below 1: a 256 x 64 texture is 2 x 1 at level 7,
    // where 64 >> 7 alone would be 0. Levels stay below 16, so the shift is within the width of a
    // UINT.
    const UINT shifted = size >> level;
    return shifted == 0 ? 1 : shifted;
}

/* Level sizes padded to whole 4 x 4 blocks, so block formats fit in the same memory. */
static UINT PaddedSize(UINT size, UINT level) {
    // Rounds up to a multiple of 4: 6 becomes 8, 1 becomes 4 and 8 stays 8.
    return (LevelSize(size, level) + 3) & ~3u;
}

static ULONG STDMETHODCALLTYPE TextureAddRef(IDirect3DTexture9* self) {
    return (ULONG)++((TextureDouble*)self)->references;
}

// Only the last release lowers liveTextures, so a single forgotten reference shows in
// D3d9DoubleLiveTextures.
static ULONG STDMETHODCALLTYPE TextureRelease(IDirect3DTexture9* self) {
    TextureDouble* texture = (TextureDouble*)self;
    const LONG left = --texture->references;
    Trace("release texture#%d %ld", texture->id, (long)left);
    if (left == 0) {
        for (UINT i = 0; i < texture->levels; ++i)
            free(texture->level[i]);
        free(texture);
        --liveTextures;
    }
    return (ULONG)left;
}

static DWORD STDMETHODCALLTYPE TextureGetLevelCount(IDirect3DTexture9* self) {
    return ((TextureDouble*)self)->levels;
}

// Reports the true size and not the padded one: level 4 of a texture 100 wide is 6 texels here,
// while its lock pitch is 8 * 4 = 32 bytes.
static HRESULT STDMETHODCALLTYPE TextureGetLevelDesc(IDirect3DTexture9* self, UINT level,
                                                     D3DSURFACE_DESC* desc) {
    TextureDouble* texture = (TextureDouble*)self;
    if (level >= texture->levels)
        return D3DERR_INVALIDCALL;
    memset(desc, 0, sizeof *desc);
    desc->Format = texture->format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Pool = texture->pool;
    desc->Width = LevelSize(texture->width, level);
    desc->Height = LevelSize(texture->height, level);
    return D3D_OK;
}

// The rectangle is ignored and pBits is always the start of the level. A level out of range is
// refused before a failure asked for by the test is looked at.
static HRESULT STDMETHODCALLTYPE TextureLockRect(IDirect3DTexture9* self, UINT level,
                                                 D3DLOCKED_RECT* locked, const RECT* rect,
                                                 DWORD flags) {
    TextureDouble* texture = (TextureDouble*)self;
    (void)rect;
    (void)flags;
    if (level >= texture->levels)
        return D3DERR_INVALIDCALL;
    if (FAILED(lockFailure))
        return lockFailure;
    // Also fits a row of DXT5 blocks: 64 texels give 256 bytes, the same as 16 blocks of 16 bytes.
    // A row of DXT1 blocks fills half of it.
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
    Trace("test cooperative level");
    return cooperativeLevel;
}

static UINT STDMETHODCALLTYPE DeviceGetAvailableTextureMem(IDirect3DDevice9* self) {
    (void)self;
    Trace("available texture memory");
    // A fixed 536870912 bytes, however many textures have been made.
    return 512u * 1024 * 1024;
}

// Zeroes the structure first, so any capability not filled in below reads as absent. Filtering,
// anisotropy and the pixel shader version come from the test's settings.
static HRESULT STDMETHODCALLTYPE DeviceGetDeviceCaps(IDirect3DDevice9* self, D3DCAPS9* caps) {
    (void)self;
    Trace("caps");
    memset(caps, 0, sizeof *caps);
    caps->MaxTextureWidth = 4096;
    caps->MaxTextureHeight = 4096;
    caps->MaxAnisotropy = settings.maxAnisotropy;
    caps->TextureFilterCaps = settings.textureFilterCaps;
    caps->PixelShaderVersion = settings.pixelShaderVersion;
    caps->VertexShaderVersion = 0xFFFE0101;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceCreateVertexBuffer(IDirect3DDevice9* self, UINT length,
                                                          DWORD usage, DWORD fvf, D3DPOOL pool,
                                                          IDirect3DVertexBuffer9** out,
                                                          HANDLE* shared) {
    (void)self;
    (void)shared;
    BufferDouble* buffer = (BufferDouble*)calloc(1, sizeof *buffer);
    buffer->iface.lpVtbl = &bufferMethods;
    buffer->references = 1;
    buffer->id = ++nextObjectId;
    buffer->length = length;
    // At least one byte is asked for, because calloc may return NULL for a size of 0. The memory
    // is zeroed, so a draw made before the first write records zeros.
    buffer->bytes = (unsigned char*)calloc(length ? length : 1, 1);
    Trace("create buffer#%d %u %lu %lu %d", buffer->id, length, (unsigned long)usage,
          (unsigned long)fvf, (int)pool);
    *out = &buffer->iface;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceCreateIndexBuffer(IDirect3DDevice9* self, UINT length,
                                                         DWORD usage, D3DFORMAT format,
                                                         D3DPOOL pool, IDirect3DIndexBuffer9** out,
                                                         HANDLE* shared) {
    (void)self;
    (void)shared;
    IndexBufferDouble* buffer = (IndexBufferDouble*)calloc(1, sizeof *buffer);
    buffer->iface.lpVtbl = &indexBufferMethods;
    buffer->references = 1;
    buffer->id = ++nextObjectId;
    buffer->length = length;
    buffer->bytes = (unsigned char*)calloc(length ? length : 1, 1);
    Trace("create indices#%d %u %lu %d %d", buffer->id, length, (unsigned long)usage, (int)format,
          (int)pool);
    *out = &buffer->iface;
    return D3D_OK;
}

// Fails on demand, to drive a program's clean-up when only some of its textures could be made. A
// failing call leaves the caller's pointer untouched.
static HRESULT STDMETHODCALLTYPE DeviceCreateTexture(IDirect3DDevice9* self, UINT width,
                                                     UINT height, UINT levels, DWORD usage,
                                                     D3DFORMAT format, D3DPOOL pool,
                                                     IDirect3DTexture9** out, HANDLE* shared) {
    (void)self;
    (void)shared;
    // Arguments are checked first, so a refused call does not use up one of the creations still to
    // succeed. Zero levels are refused too: the caller has to name the number of levels.
    if (width == 0 || height == 0 || levels == 0 || levels > 16)
        return D3DERR_INVALIDCALL;
    // The counter stays at 0 once it gets there, so this creation and the later ones fail until a
    // test sets it anew.
    if (createsBeforeFailure == 0)
        return D3DERR_OUTOFVIDEOMEMORY;
    if (createsBeforeFailure > 0)
        --createsBeforeFailure;
    ++liveTextures;
    TextureDouble* texture = (TextureDouble*)calloc(1, sizeof *texture);
    texture->iface.lpVtbl = &textureMethods;
    texture->references = 1;
    texture->id = ++nextObjectId;
    texture->width = width;
    texture->height = height;
    texture->levels = levels;
    texture->format = format;
    texture->pool = pool;
    // A 256 x 64 texture takes 65536 bytes at level 0. Its level 8 is 1 x 1, padded to 4 x 4, and
    // takes 64 bytes.
    for (UINT i = 0; i < levels; ++i)
        texture->level[i] =
            (unsigned char*)calloc((size_t)PaddedSize(width, i) * PaddedSize(height, i), 4);
    Trace("create texture#%d %ux%u %u %lu %d %d", texture->id, width, height, levels,
          (unsigned long)usage, (int)format, (int)pool);
    *out = &texture->iface;
    return D3D_OK;
}

// No texels are copied, so the target keeps its own bytes; the trace shows which texture was to go
// where. The line is written even when the call then fails as asked.
static HRESULT STDMETHODCALLTYPE DeviceUpdateTexture(IDirect3DDevice9* self,
                                                     IDirect3DBaseTexture9* from,
                                                     IDirect3DBaseTexture9* to) {
    (void)self;
    Trace("update texture#%d to texture#%d", IdOf(from), IdOf(to));
    return FAILED(updateFailure) ? updateFailure : D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceCreateVertexDeclaration(IDirect3DDevice9* self,
                                                               const D3DVERTEXELEMENT9* elements,
                                                               IDirect3DVertexDeclaration9** out) {
    (void)self;
    (void)elements;
    *out = (IDirect3DVertexDeclaration9*)NewThing();
    // The vertex layout itself is not kept: a trace tells that a declaration was made, not what it
    // holds.
    Trace("create declaration#%d", IdOf(*out));
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceCreateVertexShader(IDirect3DDevice9* self,
                                                          const DWORD* tokens,
                                                          IDirect3DVertexShader9** out) {
    (void)self;
    // Null tokens are refused before an object is made, so no number is used up. Other tokens are
    // not looked at. The pixel shader below works the same way.
    if (tokens == NULL)
        return D3DERR_INVALIDCALL;
    *out = (IDirect3DVertexShader9*)NewThing();
    Trace("create vertex shader#%d", IdOf(*out));
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceCreatePixelShader(IDirect3DDevice9* self,
                                                         const DWORD* tokens,
                                                         IDirect3DPixelShader9** out) {
    (void)self;
    if (tokens == NULL)
        return D3DERR_INVALIDCALL;
    *out = (IDirect3DPixelShader9*)NewThing();
    Trace("create pixel shader#%d", IdOf(*out));
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceClear(IDirect3DDevice9* self, DWORD count,
                                             const D3DRECT* rects, DWORD flags, D3DCOLOR colour,
                                             float z, DWORD stencil) {
    (void)self;
    (void)rects;
    // The rectangles show only through their count, so clears of different areas can leave the
    // same line.
    Trace("clear %lu %lu %08lx %g %lu", (unsigned long)count, (unsigned long)flags,
          (unsigned long)colour, z, (unsigned long)stencil);
    ++counts.clears;
    return D3D_OK;
}

// Begin and end are counted separately, and neither checks that they pair up; a test can compare
// the two counts.
static HRESULT STDMETHODCALLTYPE DeviceBeginScene(IDirect3DDevice9* self) {
    (void)self;
    Trace("begin scene");
    ++counts.beginScenes;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceEndScene(IDirect3DDevice9* self) {
    (void)self;
    Trace("end scene");
    ++counts.endScenes;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DevicePresent(IDirect3DDevice9* self, const RECT* from,
                                               const RECT* to, HWND window, const RGNDATA* dirty) {
    (void)self;
    // Each pointer is written as 1 if given and 0 if null, because addresses would differ from run
    // to run. A plain present reads "present 0 0 0 0".
    Trace("present %d %d %d %d", from != NULL, to != NULL, window != NULL, dirty != NULL);
    ++counts.presents;
    return D3D_OK;
}

// A state number of 256 or more is traced and counted but not stored. Setting a value that is
// already in place counts as well, so the counter also shows needless calls.
static HRESULT STDMETHODCALLTYPE DeviceSetRenderState(IDirect3DDevice9* self,
                                                      D3DRENDERSTATETYPE state, DWORD value) {
    (void)self;
    Trace("render state %d %lu", (int)state, (unsigned long)value);
    if ((unsigned)state < 256)
        renderStates[state] = value;
    ++counts.renderStates;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetSamplerState(IDirect3DDevice9* self, DWORD sampler,
                                                       D3DSAMPLERSTATETYPE type, DWORD value) {
    (void)self;
    Trace("sampler state %lu %d %lu", (unsigned long)sampler, (int)type, (unsigned long)value);
    // Both bounds match the array, whose last index is D3DSAMP_DMAPOFFSET itself, hence <= for the
    // type. Anything outside is traced and counted only.
    if (sampler < D3D9_DOUBLE_SAMPLERS && (unsigned)type <= D3DSAMP_DMAPOFFSET)
        samplerStates[sampler][type] = value;
    ++counts.samplerStates;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetTextureStageState(IDirect3DDevice9* self, DWORD stage,
                                                            D3DTEXTURESTAGESTATETYPE type,
                                                            DWORD value) {
    (void)self;
    Trace("stage state %lu %d %lu", (unsigned long)stage, (int)type, (unsigned long)value);
    if (stage < D3D9_DOUBLE_STAGES && (unsigned)type <= D3DTSS_CONSTANT)
        stageStates[stage][type] = value;
    ++counts.stageStates;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetTransform(IDirect3DDevice9* self,
                                                    D3DTRANSFORMSTATETYPE state,
                                                    const D3DMATRIX* matrix) {
    (void)self;
    // The numbers are formatted only for a running trace; otherwise the matrix is just counted.
    if (tracing) {
        char numbers[400] = "";
        size_t used = 0;
        // Nine significant digits identify a float exactly. One number takes at most 16 characters
        // with its blank, as in " -1.23456789e-38", so all 16 need 256 of the 400 bytes. The test
        // on used keeps the remaining size from wrapping below zero.
        for (int i = 0; i < 16 && used < sizeof numbers; ++i)
            used += (size_t)snprintf(numbers + used, sizeof numbers - used, " %.9g",
                                     (double)(&matrix->_11)[i]);
        Trace("transform %d%s", (int)state, numbers);
    }
    ++counts.transforms;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetTexture(IDirect3DDevice9* self, DWORD stage,
                                                  IDirect3DBaseTexture9* texture) {
    (void)self;
    // Unbinding with a null pointer shows as texture#0. Stages from 8 on are traced and counted
    // but not remembered.
    Trace("texture %lu texture#%d", (unsigned long)stage, IdOf(texture));
    if (stage < 8)
        boundTextures[stage] = texture;
    ++counts.textures;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetFVF(IDirect3DDevice9* self, DWORD fvf) {
    (void)self;
    Trace("fvf %lu", (unsigned long)fvf);
    // A vertex format and a declaration replace each other, here and in
    // DeviceSetVertexDeclaration, so a draw record never carries both.
    boundFvf = fvf;
    boundDeclaration = NULL;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE
DeviceSetVertexDeclaration(IDirect3DDevice9* self, IDirect3DVertexDeclaration9* declaration) {
    (void)self;
    Trace("declaration declaration#%d", IdOf(declaration));
    boundDeclaration = declaration;
    boundFvf = 0;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetVertexShader(IDirect3DDevice9* self,
                                                       IDirect3DVertexShader9* shader) {
    (void)self;
    Trace("vertex shader shader#%d", IdOf(shader));
    boundVertexShader = shader;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetPixelShader(IDirect3DDevice9* self,
                                                      IDirect3DPixelShader9* shader) {
    (void)self;
    Trace("pixel shader shader#%d", IdOf(shader));
    boundPixelShader = shader;
    return D3D_OK;
}

// Shared by both kinds of shader; kind is the first word of the line.
static void TraceConstants(const char* kind, UINT first, const float* values, UINT count) {
    if (!tracing)
        return;
    char numbers[400] = "";
    size_t used = 0;
    // A register holds four floats, and at most 16 floats are written. A call that sets 6
    // registers is traced with its count of 6 but only the values of the first 4, so a difference
    // in the last two does not show.
    for (UINT i = 0; i < count * 4 && i < 16 && used < sizeof numbers; ++i)
        used += (size_t)snprintf(numbers + used, sizeof numbers - used, " %.9g", (double)values[i]);
    Trace("%s constants %u %u%s", kind, first, count, numbers);
}

static HRESULT STDMETHODCALLTYPE DeviceSetVertexShaderConstantF(IDirect3DDevice9* self, UINT first,
                                                                const float* values, UINT count) {
    (void)self;
    TraceConstants("vertex", first, values, count);
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetPixelShaderConstantF(IDirect3DDevice9* self, UINT first,
                                                               const float* values, UINT count) {
    (void)self;
    TraceConstants("pixel", first, values, count);
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetStreamSource(IDirect3DDevice9* self, UINT stream,
                                                       IDirect3DVertexBuffer9* buffer, UINT offset,
                                                       UINT stride) {
    (void)self;
    Trace("stream %u buffer#%d %u %u", stream, IdOf(buffer), offset, stride);
    // Only stream 0 is remembered. The method table is compared before the cast, so a buffer that
    // this double did not make counts as none and RecordDraw does not misread it.
    if (stream == 0)
        boundBuffer =
            buffer != NULL && buffer->lpVtbl == &bufferMethods ? (BufferDouble*)buffer : NULL;
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceSetIndices(IDirect3DDevice9* self,
                                                  IDirect3DIndexBuffer9* indices) {
    (void)self;
    // The binding is only traced; draw records do not tell which index buffer was used.
    Trace("indices indices#%d", IdOf(indices));
    return D3D_OK;
}

/* Writes down the states a draw is made with, and in the trace the first four vertices of a quad
   stream. */
static void RecordDraw(BOOL indexed, D3DPRIMITIVETYPE type, UINT primitives) {
    // Before the first draw is counted, notes how many frames had already been presented, which
    // shows whether a program presented before it drew anything.
    if (counts.draws == 0)
        counts.presentsAtFirstDraw = counts.presents;
    D3d9DoubleDraw draw;
    memset(&draw, 0, sizeof draw);
    draw.indexed = indexed;
    draw.type = type;
    draw.primitives = primitives;
    draw.cull = renderStates[D3DRS_CULLMODE];
    draw.zEnable = renderStates[D3DRS_ZENABLE];
    draw.zWrite = renderStates[D3DRS_ZWRITEENABLE];
    draw.zFunc = renderStates[D3DRS_ZFUNC];
    draw.alphaBlend = renderStates[D3DRS_ALPHABLENDENABLE];
    draw.srcBlend = renderStates[D3DRS_SRCBLEND];
    draw.destBlend = renderStates[D3DRS_DESTBLEND];
    for (int stage = 0; stage < 2; ++stage) {
        draw.texture[stage] = boundTextures[stage];
        draw.addressU[stage] = samplerStates[stage][D3DSAMP_ADDRESSU];
        draw.addressV[stage] = samplerStates[stage][D3DSAMP_ADDRESSV];
        draw.magFilter[stage] = samplerStates[stage][D3DSAMP_MAGFILTER];
        draw.minFilter[stage] = samplerStates[stage][D3DSAMP_MINFILTER];
    }
    // The sizes are those of the live arrays, so the fields in the record need room for at least
    // as much.
    memcpy(draw.state.render, renderStates, sizeof renderStates);
    memcpy(draw.state.sampler, samplerStates, sizeof samplerStates);
    memcpy(draw.state.stage, stageStates, sizeof stageStates);
    memcpy(draw.state.texture, boundTextures, sizeof draw.state.texture);
    draw.vertexShader = boundVertexShader;
    draw.pixelShader = boundPixelShader;
    draw.fvf = boundFvf;
    draw.declaration = boundDeclaration;
    // Vertices are taken to be 32 bytes apart, with three floats of position and then the colour.
    // Bytes 12 to 15 are thus the first vertex's colour and bytes 32 to 35 the second vertex's x,
    // which is why 36 bytes are needed. Shorter buffers and indexed draws leave both values at
    // zero.
    if (!indexed && boundBuffer != NULL && boundBuffer->length >= 36) {
        memcpy(&draw.colour, boundBuffer->bytes + 12, 4);
        memcpy(&draw.vertex1X, boundBuffer->bytes + 32, 4);
    }
    counts.lastDrawColour = draw.colour;
    // Draws beyond the array are still counted, and lastDrawColour follows them, but their states
    // are not kept.
    if (counts.draws < D3D9_DOUBLE_MAX_DRAWS)
        draws[counts.draws] = draw;
    ++counts.draws;

    // Four vertices of 32 bytes make 128. The step of 8 floats goes from one to the next; the
    // fourth float holds the colour, so its bits are copied out as an integer instead of being
    // read as a number.
    if (tracing && !indexed && boundBuffer != NULL && boundBuffer->length >= 128) {
        const float* v = (const float*)boundBuffer->bytes;
        for (int i = 0; i < 4; ++i, v += 8) {
            DWORD colour;
            memcpy(&colour, v + 3, 4);
            Trace("  vertex %.9g %.9g %.9g %08lx %.9g %.9g", (double)v[0], (double)v[1],
                  (double)v[2], (unsigned long)colour, (double)v[4], (double)v[5]);
        }
    }
}

static HRESULT STDMETHODCALLTYPE DeviceDrawPrimitive(IDirect3DDevice9* self, D3DPRIMITIVETYPE type,
                                                     UINT start, UINT count) {
    (void)self;
    Trace("draw %d %u %u", (int)type, start, count);
    // The start vertex goes to the trace only. RecordDraw reads from the beginning of the buffer,
    // whatever the start vertex or the stream offset is.
    RecordDraw(FALSE, type, count);
    return D3D_OK;
}

static HRESULT STDMETHODCALLTYPE DeviceDrawIndexedPrimitive(IDirect3DDevice9* self,
                                                            D3DPRIMITIVETYPE type, INT base,
                                                            UINT lowest, UINT vertices, UINT start,
                                                            UINT count) {
    (void)self;
    Trace("draw indexed %d %d %u %u %u %u", (int)type, base, lowest, vertices, start, count);
    // Marked as indexed, so neither the record nor the trace takes anything from the vertex data.
    RecordDraw(TRUE, type, count);
    return D3D_OK;
}

// Stays in force until it is set again or D3d9DoubleCreate puts D3D_OK back.
void D3d9DoubleSetCooperativeLevel(HRESULT result) {
    cooperativeLevel = result;
}

// Points at the running counters, not at a snapshot: values read through it change with the next
// device call.
const D3d9DoubleCounts* D3d9DoubleDeviceCounts(void) {
    return &counts;
}

// The count returned stops at the array's size; D3d9DoubleDeviceCounts has the full number. The
// records are overwritten from the front once the counts have been reset.
const D3d9DoubleDraw* D3d9DoubleDraws(int* count) {
    *count = counts.draws < D3D9_DOUBLE_MAX_DRAWS ? counts.draws : D3D9_DOUBLE_MAX_DRAWS;
    return draws;
}

// Starts from empty text but keeps the memory, so a string returned by an earlier
// D3d9DoubleTraceStop changes now. Copy it first to compare two traces.
void D3d9DoubleTraceStart(void) {
    traceUsed = 0;
    if (trace != NULL)
        trace[0] = '\0';
    tracing = TRUE;
}

const char* D3d9DoubleTraceStop(void) {
    tracing = FALSE;
    // The double keeps ownership of the text. Without any line ever written there is no block yet,
    // hence the empty string.
    return trace != NULL ? trace : "";
}

void D3d9DoubleFailTextures(int createNumber, HRESULT lockResult, HRESULT updateResult) {
    // Counts from 1: a createNumber of 3 stores 2, so two creations succeed and the third fails.
    // Zero or less stores -1, which lets all of them succeed.
    createsBeforeFailure = createNumber > 0 ? createNumber - 1 : -1;
    lockFailure = lockResult;
    updateFailure = updateResult;
}

int D3d9DoubleLiveTextures(void) {
    return liveTextures;
}

void D3d9DoubleResetCounts(void) {
    // Also empties the list of draws, since counts.draws is both its length and its next index.
    // States and bindings are left alone.
    memset(&counts, 0, sizeof counts);
}

// Gives the device even if CreateDevice was never called, though D3d9DoubleCreate has to have run
// first to give it its methods.
IDirect3DDevice9* D3d9DoubleDevice(void) {
    return &device.iface;
}

// Starts a run on the single static object and device, so an earlier run's pointers now refer to
// the new one. Textures of the earlier run should be released before this call, since a later
// release would take the new liveTextures below zero. The trace and its on or off state are not
// touched.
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
    deviceMethods.CreateIndexBuffer = DeviceCreateIndexBuffer;
    deviceMethods.CreateVertexDeclaration = DeviceCreateVertexDeclaration;
    deviceMethods.CreateVertexShader = DeviceCreateVertexShader;
    deviceMethods.CreatePixelShader = DeviceCreatePixelShader;
    deviceMethods.SetVertexDeclaration = DeviceSetVertexDeclaration;
    deviceMethods.SetVertexShader = DeviceSetVertexShader;
    deviceMethods.SetPixelShader = DeviceSetPixelShader;
    deviceMethods.SetVertexShaderConstantF = DeviceSetVertexShaderConstantF;
    deviceMethods.SetPixelShaderConstantF = DeviceSetPixelShaderConstantF;
    deviceMethods.SetIndices = DeviceSetIndices;
    deviceMethods.DrawIndexedPrimitive = DeviceDrawIndexedPrimitive;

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

    FillWithUnexpected(&indexBufferMethods, sizeof indexBufferMethods);
    indexBufferMethods.AddRef = IndexBufferAddRef;
    indexBufferMethods.Release = IndexBufferRelease;
    indexBufferMethods.Lock = IndexBufferLock;
    indexBufferMethods.Unlock = IndexBufferUnlock;

    FillWithUnexpected(thingMethods, sizeof thingMethods);
    // These follow the COM order: QueryInterface is slot 0, AddRef 1 and Release 2.
    thingMethods[1] = (void*)ThingAddRef;
    thingMethods[2] = (void*)ThingRelease;
    D3d9DoubleResetCounts();
    cooperativeLevel = D3D_OK;
    boundBuffer = NULL;
    nextObjectId = 0;
    // Turns the failures off. It is needed even on the first run, because createsBeforeFailure
    // starts as 0, which would refuse the very first texture.
    D3d9DoubleFailTextures(0, D3D_OK, D3D_OK);
    liveTextures = 0;
    ResetDeviceState();

    object.iface.lpVtbl = &objectMethods;
    object.references = 1;
    objectMade = TRUE;
    device.iface.lpVtbl = &deviceMethods;
    // Zero until CreateDevice succeeds and sets it to 1, whereas the Direct3D object starts with
    // the reference that is returned here.
    device.references = 0;
    deviceMade = FALSE;
    return &object.iface;
}

// The text is the live log: it grows with later calls and is emptied by D3d9DoubleClearLog and
// D3d9DoubleCreate.
const char* D3d9DoubleLog(void) {
    return callLog;
}

void D3d9DoubleClearLog(void) {
    callLog[0] = '\0';
}

const D3DPRESENT_PARAMETERS* D3d9DoubleCreateParameters(void) {
    return &createParameters;
}

const D3DPRESENT_PARAMETERS* D3d9DoubleResetParameters(void) {
    return &resetParameters;
}

// -1 means never made and 0 means fully released. A count above 0 at the end of a test is a
// reference the program still holds.
LONG D3d9DoubleObjectReferences(void) {
    return objectMade ? object.references : -1;
}

// Here -1 also covers a run in which no CreateDevice succeeded, since D3d9DoubleCreate clears
// deviceMade.
LONG D3d9DoubleDeviceReferences(void) {
    return deviceMade ? device.references : -1;
}
