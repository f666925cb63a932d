// Textures on a Direct3D 9 device from picture files held in memory or in the program's RCDATA
// resources: DDS (DXT1, DXT5; one level or a chain), JPEG (baseline and progressive) and BMP
// (8-bit palette, 24-bit).
//
// What to make is described by TextureOptions:
//   width, height  texels of level 0; kTextureDefault (or 0) keeps the picture's own size;
//   mipLevels      levels to make; kTextureDefault or 0 make the full chain down to 1 x 1;
//   usage          D3DUSAGE_* flags passed to CreateTexture;
//   format         D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_DXT1 or D3DFMT_DXT5;
//   pool           D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM or D3DPOOL_SCRATCH are filled directly;
//                  D3DPOOL_DEFAULT is filled through a system-memory staging texture and
//                  UpdateTexture, since default-pool textures cannot be locked;
//   filter         how level 0 is resampled to width x height: kFilterPoint, kFilterTriangle, or
//                  kTextureDefault (a box filter); other kFilter* values are read as the nearest
//                  of these (none and point as point, linear and triangle as triangle, box as box);
//   mipFilter      how each further level is made from the one above, read the same way.
// Levels that the file already holds at the requested size and format are used as they stand
// (a DXT5 chain stays bit for bit), a DXT1 file asked for as DXT5 is transcoded block by block,
// and everything else is decoded, resampled, filtered down and re-encoded (see gfx/image.h).
// There is no colour key.
//
// Results are HRESULTs: D3D_OK with a new texture the caller releases; D3DERR_NOTFOUND for a
// missing resource; HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) (TruncatedFileResult) for a file that
// ends before what it announces; D3DERR_INVALIDCALL for a malformed file, or arguments that make
// no texture; D3DERR_NOTAVAILABLE for a well-formed file of a kind this layer does not read or a
// format it does not write (gfx/parse_result.h); a failure of the device is passed on. On failure
// *texture is null and nothing is left behind. Call from the thread that owns the device.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstddef>

#include "gfx/image.h"

// The "default" value of a size, level count or filter (all bits set).
constexpr UINT kTextureDefault = 0xFFFFFFFFu;

// Filter numbers, as D3DX numbers its filters.
constexpr DWORD kFilterNone = 1;
constexpr DWORD kFilterPoint = 2;
constexpr DWORD kFilterLinear = 3;
constexpr DWORD kFilterTriangle = 4;
constexpr DWORD kFilterBox = 5;

struct TextureOptions {
    UINT width = kTextureDefault;
    UINT height = kTextureDefault;
    UINT mipLevels = kTextureDefault;
    DWORD usage = 0;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    D3DPOOL pool = D3DPOOL_MANAGED;
    DWORD filter = kTextureDefault;
    DWORD mipFilter = kTextureDefault;
};

// The texture described above from the picture file data[0..size).
HRESULT CreateTextureFromMemory(IDirect3DDevice9* device, const void* data, size_t size,
                                const TextureOptions& options, IDirect3DTexture9** texture);

// The same from RCDATA resource `id` of `module`.
HRESULT CreateTextureFromResource(IDirect3DDevice9* device, HMODULE module, int id,
                                  const TextureOptions& options, IDirect3DTexture9** texture);

// A texture carried as two DDS files so that no level is stored twice: level 0 from `top` (its
// first level) and the levels below it from `rest` (its whole chain, as it stands), for a map
// whose larger size is only used on cards that take it while its smaller chain serves the rest.
// Both files are in one block format; `rest`'s first level is half of `top`'s each way (rounded
// down, at least 1). The texture is made in options.format (the files' own, DXT5 from DXT1, or
// 32-bit texels) and options.pool with 1 + the levels of `rest`, up to the full chain; width,
// height, mip count and filters are not read, nothing is resampled. D3DERR_INVALIDCALL when the
// two do not fit together, otherwise as CreateTextureFromMemory.
HRESULT CreateTextureOverChain(IDirect3DDevice9* device, const void* top, size_t topSize,
                               const void* rest, size_t restSize, const TextureOptions& options,
                               IDirect3DTexture9** texture);

// The same from RCDATA resources `topId` and `restId` of `module`.
HRESULT CreateTextureOverChainFromResources(IDirect3DDevice9* device, HMODULE module, int topId,
                                            int restId, const TextureOptions& options,
                                            IDirect3DTexture9** texture);

// The pipeline's request for the given options (exposed for tests and the benchmark). False when
// the format is not one this layer writes.
bool TextureRequestFor(const TextureOptions& options, gfx::TextureRequest* request);

// Creates a texture holding `image` (already in the texel or block format that `format` names)
// level by level, honouring each locked level's pitch.
HRESULT UploadTextureImage(IDirect3DDevice9* device, const gfx::Image& image, DWORD usage,
                           D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);
