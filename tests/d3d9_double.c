// The recording double of tests/d3d9_double.h. Written in C so the interfaces' method tables can
// be filled by member name: every slot first points at a catch-all that logs "unexpected", then
// the modelled methods take their slots.
#include "tests/d3d9_double.h"

#include <stdio.h>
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
    }
    return settings.displayModeResult;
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
    objectMethods.CreateDevice = ObjectCreateDevice;

    FillWithUnexpected(&deviceMethods, sizeof deviceMethods);
    deviceMethods.AddRef = DeviceAddRef;
    deviceMethods.Release = DeviceRelease;
    deviceMethods.EvictManagedResources = DeviceEvictManagedResources;
    deviceMethods.Reset = DeviceReset;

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
