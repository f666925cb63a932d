// Every way a texture creation can fail halfway, against the recording double of the device:
// the call answers the device's failure, hands back no texture, and no texture it made (the
// staging copy of a default-pool texture included) is left alive.
#include <windows.h>

#include <d3d9.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/bmp.h"
#include "gfx/dds.h"
#include "gfx/texture.h"
#include "tests/d3d9_double.h"

namespace {

gfx::ImageLevel Grey(uint32_t size) {
    gfx::ImageLevel level = gfx::MakeLevel(gfx::PixelFormat::Rgba8, size, size);
    for (uint8_t& byte : level.bytes)
        byte = 0x80;
    return level;
}

std::vector<uint8_t> Bmp() {
    std::vector<uint8_t> file;
    EXPECT_EQ(gfx::WriteBmp24(Grey(8), file), gfx::ImageStatus::Ok);
    return file;
}

std::vector<uint8_t> Dds() {
    gfx::Image source;
    source.levels.push_back(Grey(8));
    gfx::TextureRequest request;
    request.format = gfx::PixelFormat::Bc3;
    gfx::Image blocks;
    EXPECT_EQ(gfx::ConvertImage(source, request, blocks), gfx::ImageStatus::Ok);
    std::vector<uint8_t> file;
    EXPECT_EQ(gfx::WriteDds(blocks, file), gfx::ImageStatus::Ok);
    return file;
}

TEST(TextureErrors, AFailureAnywhereLeavesNoTextureBehind) {
    D3d9DoubleConfig config = {};
    IDirect3D9* direct3D = D3d9DoubleCreate(&config);
    IDirect3DDevice9* device = D3d9DoubleDevice();
    // The bitmap is decoded and uploaded; the DDS, asked for in its own format, goes from the
    // file straight into the locked levels. Both go through a staging copy for the default pool.
    const std::vector<uint8_t> bmp = Bmp(), dds = Dds();
    const struct {
        const char* name;
        int failingCreate;
        HRESULT lock, update;
        bool staged;  // the failure is reached only on the way to the default pool
    } failures[] = {
        {"the texture is not made", 1, D3D_OK, D3D_OK, false},
        {"its levels do not lock", 0, D3DERR_INVALIDCALL, D3D_OK, false},
        {"the default-pool texture is not made", 2, D3D_OK, D3D_OK, true},
        {"the staging copy does not go across", 0, D3D_OK, D3DERR_DEVICELOST, true},
    };
    for (const auto* file : {&bmp, &dds}) {
        for (D3DPOOL pool : {D3DPOOL_MANAGED, D3DPOOL_DEFAULT}) {
            for (const auto& f : failures) {
                if (f.staged && pool != D3DPOOL_DEFAULT)
                    continue;
                const std::string name =
                    std::string(file == &bmp ? "bitmap, " : "DDS, ") +
                    (pool == D3DPOOL_DEFAULT ? "default pool: " : "managed: ") + f.name;
                D3d9DoubleFailTextures(f.failingCreate, f.lock, f.update);
                TextureOptions options;
                options.format = D3DFMT_DXT5;
                options.pool = pool;
                IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
                const HRESULT hr =
                    CreateTextureFromMemory(device, file->data(), file->size(), options, &texture);
                EXPECT_TRUE(FAILED(hr)) << name;
                EXPECT_EQ(texture, nullptr) << name;
                EXPECT_EQ(D3d9DoubleLiveTextures(), 0) << name;
            }
            // And with nothing failing, exactly the one texture handed back stays.
            D3d9DoubleFailTextures(0, D3D_OK, D3D_OK);
            TextureOptions options;
            options.format = D3DFMT_DXT5;
            options.pool = pool;
            IDirect3DTexture9* texture = nullptr;
            ASSERT_EQ(
                CreateTextureFromMemory(device, file->data(), file->size(), options, &texture),
                D3D_OK);
            EXPECT_EQ(D3d9DoubleLiveTextures(), 1);
            texture->Release();
            EXPECT_EQ(D3d9DoubleLiveTextures(), 0);
        }
    }
    direct3D->Release();
}

}  // namespace
