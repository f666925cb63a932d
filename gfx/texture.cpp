/*
 * Creates Direct3D 9 textures from image files held in memory or in module resources. A call first
 * turns the caller's options into a gfx request, then takes one of two routes. A DDS that already
 * has the wanted size and levels, in a format that can be written directly, goes from its view
 * straight into locked levels; other data is loaded into a gfx::Image and copied row by row. Both
 * routes end the same way: default-pool textures are filled through a system-memory staging
 * texture, other pools are filled in place. The public creation functions clear the output pointer
 * before doing any work, and the caller owns the reference they hand back.
 */
#include "gfx/texture.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "gfx/com_ptr.h"
#include "gfx/dds.h"
#include "gfx/parse_result.h"
#include "gfx/resource.h"

namespace {

// Width, height and level arguments that mean "as the file has it": 0, the default value, and
// the default's "any size, not only powers of two" variant one below it.
bool KeepsOwnValue(UINT value) {
    return value == 0 || value == kTextureDefault || value == kTextureDefault - 1;
}

// Unknown filter codes are not an error; they fall back to Default. Linear and triangle requests
// both give Triangle, and "none" gives Point, so different options can lead to the same
// resampling.
gfx::ResampleFilter ResampleFilterFor(DWORD filter) {
    if (filter == kTextureDefault)
        return gfx::ResampleFilter::Default;
    switch (filter & 0xFF) {  // the higher bits are mirror and dither flags
        case kFilterNone:
        case kFilterPoint:
            return gfx::ResampleFilter::Point;
        case kFilterLinear:
        case kFilterTriangle:
            return gfx::ResampleFilter::Triangle;
        default:
            return gfx::ResampleFilter::Default;
    }
}

// This is the gate for supported formats: anything but these four returns false and leaves *out
// untouched. A8R8G8B8 and X8R8G8B8 share one gfx format because their texels have the same 32-bit
// layout, so the D3DFORMAT itself must still be passed along to CreateTexture.
bool PixelFormatFor(D3DFORMAT format, gfx::PixelFormat* out) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            *out = gfx::PixelFormat::Bgra8;
            return true;
        case D3DFMT_DXT1:
            *out = gfx::PixelFormat::Bc1;
            return true;
        case D3DFMT_DXT5:
            *out = gfx::PixelFormat::Bc3;
            return true;
        default:
            return false;
    }
}

// Copies every level of `image` into `texture`, row by row at the pitch each lock gives.
HRESULT FillLevels(IDirect3DTexture9* texture, const gfx::Image& image) {
    // Taking the smaller count keeps both sides in range, whether the texture or the image has
    // more levels.
    const DWORD count = std::min<DWORD>(texture->GetLevelCount(), image.levels.size());
    for (DWORD i = 0; i < count; ++i) {
        const gfx::ImageLevel& level = image.levels[i];
        D3DLOCKED_RECT locked;
        // Flags of 0 leave dirty tracking on, which UpdateTexture uses to decide what to copy when
        // this texture is a staging one.
        const HRESULT hr = texture->LockRect(i, &locked, nullptr, 0);
        if (FAILED(hr))
            return hr;
        // The row count depends on the format because a DXT level is locked in rows of 4x4 blocks:
        // a DXT1 level 256 texels high has 64 rows to copy.
        const uint32_t rows = gfx::RowCount(image.format, level.height);
        // The driver may pad its rows, so the two pitches can differ and the smaller bounds the
        // copy. With 20 bytes in the image row and a locked pitch of 32, 20 bytes are copied and
        // 12 stay as they were. A negative pitch is clamped to 0 before the cast, since it would
        // otherwise become a huge size.
        const size_t rowBytes =
            std::min<size_t>(level.rowPitch, static_cast<size_t>(std::max(locked.Pitch, 0)));
        auto* target = static_cast<uint8_t*>(locked.pBits);
        for (uint32_t row = 0; row < rows; ++row)
            std::memcpy(target + static_cast<size_t>(row) * locked.Pitch,
                        level.bytes.data() + static_cast<size_t>(row) * level.rowPitch, rowBytes);
        texture->UnlockRect(i);
    }
    return D3D_OK;
}

HRESULT CreateFilled(IDirect3DDevice9* device, const gfx::Image& image, DWORD usage,
                     D3DFORMAT format, D3DPOOL pool, ComPtr<IDirect3DTexture9>* texture) {
    // Held locally until filled, so a failed lock releases the texture and *texture is set only on
    // success.
    ComPtr<IDirect3DTexture9> created;
    HRESULT hr =
        device->CreateTexture(image.Width(), image.Height(), static_cast<UINT>(image.levels.size()),
                              usage, format, pool, created.Put(), nullptr);
    if (FAILED(hr))
        return hr;
    hr = FillLevels(created.Get(), image);
    if (FAILED(hr))
        return hr;
    *texture = std::move(created);
    return D3D_OK;
}

// Default-pool textures live in video memory and cannot be locked: a filled system-memory copy,
// `staging`, goes across through UpdateTexture into a new default-pool texture of the same
// size, levels and format. The staging copy is taken over, so it goes whatever happens.
HRESULT MoveToDefaultPool(IDirect3DDevice9* device, ComPtr<IDirect3DTexture9> staging, UINT width,
                          UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          ComPtr<IDirect3DTexture9>* texture) {
    ComPtr<IDirect3DTexture9> created;
    HRESULT hr = device->CreateTexture(width, height, levels, usage, format, D3DPOOL_DEFAULT,
                                       created.Put(), nullptr);
    if (FAILED(hr))
        return hr;
    // UpdateTexture needs a system-memory source and a default-pool destination of the same
    // format, which is why both callers create the staging texture with this same format and level
    // count.
    hr = device->UpdateTexture(staging.Get(), created.Get());
    if (FAILED(hr))
        return hr;
    *texture = std::move(created);
    return D3D_OK;
}

// Whether a DDS file of `format` can fill a texture of `wanted` as it stands (see
// ViewDirectLevels).
bool FillsDirectly(gfx::PixelFormat format, gfx::PixelFormat wanted) {
    // Blocks can be decoded to 32-bit texels or a DXT1 file widened to DXT5, but DXT5 asked for as
    // DXT1 is refused here.
    return wanted == format || wanted == gfx::PixelFormat::Bgra8 ||
           (format == gfx::PixelFormat::Bc1 && wanted == gfx::PixelFormat::Bc3);
}

// A DDS file's levels, or the status its parse gave.
HRESULT ViewDdsFile(const void* data, size_t size, gfx::DdsView* view) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The null test comes first so the signature check never sees a null pointer. Data that is not
    // a DDS gives D3DERR_INVALIDCALL, while a DDS that fails to parse gives its own status.
    if (data == nullptr || !gfx::IsDdsFile(bytes, size))
        return D3DERR_INVALIDCALL;
    return ParseStatusResult(gfx::ViewDds(bytes, size, *view));
}

// The file's own levels, when they are what was asked for: a DDS holding the requested levels
// at the requested size, asked for in its own format, as DXT5 from DXT1, or as 32-bit texels.
// Those go from the file straight into the locked levels, without a decoded copy in between;
// for the large maps that saves hundreds of megabytes of memory traffic at load.
bool ViewDirectLevels(const void* data, size_t size, const gfx::TextureRequest& request,
                      gfx::DdsView* view, uint32_t* count) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A parse failure is not reported from here: false sends the caller to the general loader,
    // whose status becomes the result. *view and *count mean something only when this returns
    // true.
    if (!gfx::IsDdsFile(bytes, size) || gfx::ViewDds(bytes, size, *view) != gfx::ImageStatus::Ok)
        return false;
    const gfx::DdsLevelView& top = view->levels[0];
    const uint32_t width = request.width == gfx::kKeepImageSize ? top.width : request.width;
    const uint32_t height = request.height == gfx::kKeepImageSize ? top.height : request.height;
    if (width != top.width || height != top.height)
        return false;
    // A request for more levels than the size allows is cut to the full chain. For 1024x512 the
    // full count is 11, so asking for 4 gives 4 and asking for 20 gives 11.
    const uint32_t full = gfx::FullMipCount(width, height);
    *count = request.mipLevels == gfx::kFullMipChain ? full : std::min(request.mipLevels, full);
    // A file with too few levels takes the other route; a 1024x512 DDS with a single level fails
    // here when a full chain is wanted.
    if (view->levels.size() < *count)
        return false;
    return FillsDirectly(view->format, request.format);
}

HRESULT FillDirect(IDirect3DTexture9* texture, const gfx::DdsView& view, uint32_t count,
                   gfx::PixelFormat format) {
    // The view must hold at least `count` levels; both callers of CreateDirect make sure of that
    // beforehand.
    for (uint32_t i = 0; i < count && i < texture->GetLevelCount(); ++i) {
        const gfx::DdsLevelView& level = view.levels[i];
        D3DLOCKED_RECT locked;
        const HRESULT hr = texture->LockRect(i, &locked, nullptr, 0);
        if (FAILED(hr))
            return hr;
        // The source and target formats may differ, so the level is converted while it is written,
        // at the pitch of the lock, instead of being copied row by row as in FillLevels.
        gfx::WriteBlockLevel(view.format, level.bytes, level.rowPitch, level.width, level.height,
                             format, static_cast<uint8_t*>(locked.pBits),
                             static_cast<size_t>(locked.Pitch));
        texture->UnlockRect(i);
    }
    return D3D_OK;
}

HRESULT CreateDirect(IDirect3DDevice9* device, const gfx::DdsView& view, uint32_t count,
                     const TextureOptions& options, gfx::PixelFormat format,
                     ComPtr<IDirect3DTexture9>* texture) {
    // The requested usage goes only to the final default-pool texture; the staging one is created
    // with 0, because usages such as render target are not valid in system memory.
    const bool staged = options.pool == D3DPOOL_DEFAULT;
    const UINT width = view.levels[0].width, height = view.levels[0].height;
    ComPtr<IDirect3DTexture9> filled;
    HRESULT hr =
        device->CreateTexture(width, height, count, staged ? 0 : options.usage, options.format,
                              staged ? D3DPOOL_SYSTEMMEM : options.pool, filled.Put(), nullptr);
    if (FAILED(hr))
        return hr;
    hr = FillDirect(filled.Get(), view, count, format);
    if (FAILED(hr))
        return hr;
    if (!staged) {
        *texture = std::move(filled);
        return D3D_OK;
    }
    return MoveToDefaultPool(device, std::move(filled), width, height, count, options.usage,
                             options.format, texture);
}

// An image already in the texel or block format `format` names, on the device in `pool`.
HRESULT Upload(IDirect3DDevice9* device, const gfx::Image& image, DWORD usage, D3DFORMAT format,
               D3DPOOL pool, ComPtr<IDirect3DTexture9>* texture) {
    if (pool != D3DPOOL_DEFAULT)
        return CreateFilled(device, image, usage, format, pool, texture);
    ComPtr<IDirect3DTexture9> staging;
    const HRESULT hr = CreateFilled(device, image, 0, format, D3DPOOL_SYSTEMMEM, &staging);
    if (FAILED(hr))
        return hr;
    return MoveToDefaultPool(device, std::move(staging), image.Width(), image.Height(),
                             static_cast<UINT>(image.levels.size()), usage, format, texture);
}

}  // namespace

// Only an unsupported format makes this fail, and *request is then left unchanged.
bool TextureRequestFor(const TextureOptions& options, gfx::TextureRequest* request) {
    gfx::TextureRequest result;
    if (!PixelFormatFor(options.format, &result.format))
        return false;
    result.width = KeepsOwnValue(options.width) ? gfx::kKeepImageSize : options.width;
    result.height = KeepsOwnValue(options.height) ? gfx::kKeepImageSize : options.height;
    // For levels, the "own value" arguments ask for a full mip chain, not for the number of levels
    // the file happens to have.
    result.mipLevels = KeepsOwnValue(options.mipLevels) ? gfx::kFullMipChain : options.mipLevels;
    result.imageFilter = ResampleFilterFor(options.filter);
    result.mipFilter = ResampleFilterFor(options.mipFilter);
    *request = result;
    return true;
}

HRESULT UploadTextureImage(IDirect3DDevice9* device, const gfx::Image& image, DWORD usage,
                           D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
    if (texture == nullptr)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    gfx::PixelFormat expected;
    // No conversion happens here, so the image must already be in the format that `format` maps
    // to. The empty check also keeps a level count of 0 from reaching CreateTexture, where it
    // would mean a full chain.
    if (device == nullptr || image.levels.empty() || !PixelFormatFor(format, &expected) ||
        expected != image.format)
        return D3DERR_INVALIDCALL;
    ComPtr<IDirect3DTexture9> made;
    // On failure `made` stays empty, so Detach gives null alongside the error code.
    const HRESULT hr = Upload(device, image, usage, format, pool, &made);
    *texture = made.Detach();
    return hr;
}

HRESULT CreateTextureFromMemory(IDirect3DDevice9* device, const void* data, size_t size,
                                const TextureOptions& options, IDirect3DTexture9** texture) {
    if (texture == nullptr)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (device == nullptr || data == nullptr)
        return D3DERR_INVALIDCALL;
    gfx::TextureRequest request;
    // An unsupported format is told apart from bad arguments by its own code, D3DERR_NOTAVAILABLE.
    if (!TextureRequestFor(options, &request))
        return D3DERR_NOTAVAILABLE;
    gfx::DdsView view;
    uint32_t count = 0;
    // Once the direct route applies, its result is final: a device failure is returned and the
    // general loader is not tried.
    if (ViewDirectLevels(data, size, request, &view, &count)) {
        ComPtr<IDirect3DTexture9> made;
        const HRESULT hr = CreateDirect(device, view, count, options, request.format, &made);
        *texture = made.Detach();
        return hr;
    }
    gfx::Image image;
    const HRESULT hr = ParseStatusResult(
        gfx::LoadTextureImage(static_cast<const uint8_t*>(data), size, request, image));
    if (FAILED(hr))
        return hr;
    return UploadTextureImage(device, image, options.usage, options.format, options.pool, texture);
}

// Builds one texture from two DDS files: level 0 from `top`, the levels below it from `rest`. Only
// the format, usage and pool of `options` matter here; its size, level count and filters are not
// read.
HRESULT CreateTextureOverChain(IDirect3DDevice9* device, const void* top, size_t topSize,
                               const void* rest, size_t restSize, const TextureOptions& options,
                               IDirect3DTexture9** texture) {
    if (texture == nullptr)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    gfx::PixelFormat wanted;
    if (!PixelFormatFor(options.format, &wanted))
        return D3DERR_NOTAVAILABLE;
    gfx::DdsView upper, lower;
    HRESULT hr = ViewDdsFile(top, topSize, &upper);
    if (FAILED(hr))
        return hr;
    hr = ViewDdsFile(rest, restSize, &lower);
    if (FAILED(hr))
        return hr;
    // The first level of `rest` must be exactly half the top, with each side stopping at 1: an 8x1
    // top needs 4x1. A 1x1 top is refused explicitly, since halving it gives 1x1 again and a 1x1
    // `rest` would pass the size test.
    const gfx::DdsLevelView& head = upper.levels[0];
    const gfx::DdsLevelView& next = lower.levels[0];
    if (upper.format != lower.format || !FillsDirectly(upper.format, wanted) ||
        next.width != std::max(1u, head.width / 2) ||
        next.height != std::max(1u, head.height / 2) || (head.width == 1 && head.height == 1))
        return D3DERR_INVALIDCALL;
    gfx::DdsView joined;
    joined.format = upper.format;
    joined.levels.push_back(head);
    // Further levels in `top` are ignored, and levels of `rest` past the full chain are dropped. A
    // 2048x1024 top over an 11-level 1024x512 file gives 12 levels, a full chain; a shorter `rest`
    // simply gives a shorter chain.
    const uint32_t full = gfx::FullMipCount(head.width, head.height);
    for (size_t i = 0; i < lower.levels.size() && joined.levels.size() < full; ++i)
        joined.levels.push_back(lower.levels[i]);
    ComPtr<IDirect3DTexture9> made;
    hr = CreateDirect(device, joined, static_cast<uint32_t>(joined.levels.size()), options, wanted,
                      &made);
    *texture = made.Detach();
    return hr;
}

HRESULT CreateTextureOverChainFromResources(IDirect3DDevice9* device, HMODULE module, int topId,
                                            int restId, const TextureOptions& options,
                                            IDirect3DTexture9** texture) {
    if (texture == nullptr)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    ResourceData top, rest;
    // Both resources are looked up before any parsing, so a missing one gives D3DERR_NOTFOUND and
    // not a format error.
    if (!FindResourceData(module, topId, &top) || !FindResourceData(module, restId, &rest))
        return D3DERR_NOTFOUND;
    return CreateTextureOverChain(device, top.bytes, top.size, rest.bytes, rest.size, options,
                                  texture);
}

HRESULT CreateTextureFromResource(IDirect3DDevice9* device, HMODULE module, int id,
                                  const TextureOptions& options, IDirect3DTexture9** texture) {
    if (texture == nullptr)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    ResourceData resource;
    // The lookup runs before the device is checked, so a missing resource is reported even when
    // `device` is null.
    if (!FindResourceData(module, id, &resource))
        return D3DERR_NOTFOUND;
    return CreateTextureFromMemory(device, resource.bytes, resource.size, options, texture);
}
