// The device side of the helper layer on a real Direct3D 9 device (Wine's, under a virtual
// display): textures in every pool and format the scene asks for, meshes loaded, cloned, given
// tangents and drawn, and shader programs assembled from a resource and run.
#include <windows.h>

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/bmp.h"
#include "gfx/dds.h"
#include "gfx/device_test_ids.h"
#include "gfx/mesh.h"
#include "gfx/parse_result.h"
#include "gfx/shader_resource.h"
#include "gfx/texture.h"
#include "gfx/xfile.h"

namespace {

// Builds small picture and mesh files in memory, loads them through the texture, mesh and shader
// helpers, and checks the resulting device objects byte by byte or by a pixel read back from the
// render target. A fixture gives each test its own window and device, and its teardown counts the
// references left on the device, so a test must release what it created before its body ends.
// Expected texels come from one synthetic gradient, either directly or through the same encoder
// that wrote the input file. Drawing tests clear, draw one square and read pixels without
// presenting, because the discard swap effect does not preserve the back buffer across a present.
constexpr UINT kTargetSize = 64;

// A windowed device drawing into a 64 x 64 back buffer.
class DeviceTest : public ::testing::Test {
  protected:
    // A failed ASSERT leaves SetUp at once and skips the test body, but TearDown still runs, which
    // is why the three members start as null and are checked there.
    void SetUp() override {
        window_ = CreateWindowW(L"STATIC", L"device test", WS_POPUP, 0, 0, kTargetSize, kTargetSize,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        // Zeroing leaves EnableAutoDepthStencil off, so the device has no depth buffer; the
        // drawing tests switch depth testing off to match. The back buffer format must stay equal
        // to that of the copy surface in ReadBack.
        D3DPRESENT_PARAMETERS pp = {};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferWidth = kTargetSize;
        pp.BackBufferHeight = kTargetSize;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.hDeviceWindow = window_;
        ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device_),
                  D3D_OK);
    }
    // Objects go in the reverse order of their creation: device, Direct3D object, window.
    void TearDown() override {
        if (device_ != nullptr) {
            // Release returns the count that remains. A texture, buffer or shader still alive
            // holds a reference to its device, so a leak in the helpers or in a test shows up here
            // as a nonzero count. A test stopped by an ASSERT between creating an object and
            // releasing it can trip this check as well.
            EXPECT_EQ(device_->Release(), 0u) << "something kept a reference to the device";
        }
        if (d3d_ != nullptr)
            d3d_->Release();
        if (window_ != nullptr)
            DestroyWindow(window_);
    }

    // The back buffer's texel at (x, y) as 0x00RRGGBB.
    uint32_t ReadBack(int x, int y) {
        IDirect3DSurface9* target = nullptr;
        IDirect3DSurface9* copy = nullptr;
        // Stays in place when a call below fails. Masked, it comes back as 0xADBEEF, which equals
        // none of the colours the tests expect, so a failed read cannot pass for black, white or
        // red.
        uint32_t texel = 0xDEADBEEF;
        // GetRenderTargetData needs a system memory surface of the same size and format as the
        // target, hence the matching constants. The && chain stops at the first failure, leaving
        // the later pointers null for the cleanup.
        if (SUCCEEDED(device_->GetRenderTarget(0, &target)) &&
            SUCCEEDED(device_->CreateOffscreenPlainSurface(
                kTargetSize, kTargetSize, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
            SUCCEEDED(device_->GetRenderTargetData(target, copy))) {
            D3DLOCKED_RECT locked;
            if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
                const auto* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
                std::memcpy(&texel, row + x * 4, 4);
                copy->UnlockRect();
            }
        }
        // GetRenderTarget adds a reference and the copy is a new object, so both must be released
        // or the count in TearDown would be off.
        if (copy != nullptr)
            copy->Release();
        if (target != nullptr)
            target->Release();
        // The top byte of an X8R8G8B8 texel is undefined, so it is cleared before comparing.
        return texel & 0x00FFFFFF;
    }

    HWND window_ = nullptr;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
};

// A width x height Rgba8 picture whose texel (x, y) is (x * 4, y * 4, 128, 255).
gfx::ImageLevel Gradient(uint32_t width, uint32_t height) {
    // The casts below wrap at 256, so texels are distinct only up to 64 in each direction: x = 63
    // gives 252, while x = 64 would give 0 again. The pictures used here stay within that.
    gfx::ImageLevel level = gfx::MakeLevel(gfx::PixelFormat::Rgba8, width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* t = level.bytes.data() + y * level.rowPitch + x * 4;
            t[0] = static_cast<uint8_t>(x * 4);
            t[1] = static_cast<uint8_t>(y * 4);
            t[2] = 128;
            t[3] = 255;
        }
    return level;
}

std::vector<uint8_t> Bmp24(uint32_t width, uint32_t height) {
    std::vector<uint8_t> file;
    // ASSERT macros need a function returning void, so the file builders use EXPECT: a failure is
    // recorded and the caller carries on with whatever is in the file.
    EXPECT_EQ(gfx::WriteBmp24(Gradient(width, height), file), gfx::ImageStatus::Ok);
    return file;
}

// A DDS of the gradient in `format` (Bc1 or Bc3) with `levels` levels.
std::vector<uint8_t> Dds(gfx::PixelFormat format, uint32_t width, uint32_t height, uint32_t levels,
                         gfx::Image* blocks = nullptr) {
    gfx::Image source;
    source.levels.push_back(Gradient(width, height));
    gfx::TextureRequest request;
    request.format = format;
    // A count of 0 asks for the full chain; 64 x 32 then gives 7 levels and 32 x 16 gives 6.
    request.mipLevels = levels;
    gfx::Image encoded;
    EXPECT_EQ(gfx::ConvertImage(source, request, encoded), gfx::ImageStatus::Ok);
    std::vector<uint8_t> file;
    EXPECT_EQ(gfx::WriteDds(encoded, file), gfx::ImageStatus::Ok);
    // Hands out the very levels that were written to the file, so a test can compare a texture
    // with them without parsing the file again.
    if (blocks != nullptr)
        *blocks = encoded;
    return file;
}

TextureOptions Options(D3DFORMAT format, D3DPOOL pool, UINT levels = kTextureDefault) {
    TextureOptions options;
    options.format = format;
    options.pool = pool;
    options.mipLevels = levels;
    return options;
}

// Level `level` of a lockable texture, row by row without the pitch's padding.
std::vector<uint8_t> LevelBytes(IDirect3DTexture9* texture, UINT level, size_t rowBytes,
                                UINT rows) {
    std::vector<uint8_t> bytes;
    D3DLOCKED_RECT locked;
    // A failed lock yields an empty vector, which then differs from the expected bytes. Textures
    // in the default pool cannot normally be locked, so callers pass managed or system memory
    // ones.
    if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
        return bytes;
    // For block formats a row is a row of 4 x 4 blocks, so callers pass the block row count and
    // not the height in texels. Level 0 of a 64 x 32 BC3 texture is 8 rows of 16 blocks, 256 bytes
    // a row.
    for (UINT row = 0; row < rows; ++row) {
        const auto* from = static_cast<const uint8_t*>(locked.pBits) + row * locked.Pitch;
        bytes.insert(bytes.end(), from, from + rowBytes);
    }
    texture->UnlockRect(level);
    return bytes;
}

TEST_F(DeviceTest, BlockChainIsUploadedBitForBitAtTheLockedPitch) {
    gfx::Image blocks;
    const std::vector<uint8_t> file = Dds(gfx::PixelFormat::Bc3, 64, 32, 0, &blocks);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(CreateTextureFromMemory(device_, file.data(), file.size(),
                                      Options(D3DFMT_DXT5, D3DPOOL_MANAGED), &texture),
              D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 7u);  // 64x32 down to 1x1
    for (UINT i = 0; i < 7; ++i) {
        const gfx::ImageLevel& level = blocks.levels[i];
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(i, &desc);
        EXPECT_EQ(desc.Width, level.width);
        EXPECT_EQ(desc.Format, D3DFMT_DXT5);
        EXPECT_EQ(LevelBytes(texture, i, level.rowPitch,
                             gfx::RowCount(gfx::PixelFormat::Bc3, level.height)),
                  level.bytes)
            << "level " << i;
    }
    texture->Release();
}

TEST_F(DeviceTest, BlockChainExpandsLevelByLevelIntoArgb) {
    gfx::Image blocks;
    const std::vector<uint8_t> file = Dds(gfx::PixelFormat::Bc1, 32, 16, 0, &blocks);
    // Only the system memory texture is locked and compared; for the default pool the check covers
    // the level count and the pool.
    for (D3DPOOL pool : {D3DPOOL_SYSTEMMEM, D3DPOOL_DEFAULT}) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(CreateTextureFromMemory(device_, file.data(), file.size(),
                                          Options(D3DFMT_A8R8G8B8, pool), &texture),
                  D3D_OK);
        ASSERT_EQ(texture->GetLevelCount(), 6u);
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Pool, pool);
        if (pool == D3DPOOL_SYSTEMMEM) {
            for (UINT i = 0; i < 6; ++i) {
                const gfx::ImageLevel& level = blocks.levels[i];
                // Expected texels are decoded from the file's own block level, with no padding
                // between rows. A loader that built the small levels by filtering level 0 would
                // therefore differ. Bgra8 is the byte order of A8R8G8B8 in little-endian memory.
                std::vector<uint8_t> expected(level.width * level.height * 4);
                ASSERT_TRUE(gfx::WriteBlockLevel(
                    gfx::PixelFormat::Bc1, level.bytes.data(), level.rowPitch, level.width,
                    level.height, gfx::PixelFormat::Bgra8, expected.data(), level.width * 4));
                EXPECT_EQ(LevelBytes(texture, i, level.width * 4, level.height), expected)
                    << "level " << i;
            }
        }
        texture->Release();
    }
}

// A map carried at two sizes: the large file's one level on top of the smaller file's chain, each
// level bit for bit; files that do not fit together make nothing.
TEST_F(DeviceTest, TopLevelIsLaidOverAChainOfHalfItsSize) {
    gfx::Image top, rest;
    const std::vector<uint8_t> topFile = Dds(gfx::PixelFormat::Bc3, 64, 32, 1, &top);
    const std::vector<uint8_t> restFile = Dds(gfx::PixelFormat::Bc3, 32, 16, 0, &rest);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        CreateTextureOverChain(device_, topFile.data(), topFile.size(), restFile.data(),
                               restFile.size(), Options(D3DFMT_DXT5, D3DPOOL_MANAGED), &texture),
        D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 7u);  // 64x32 over 32x16 .. 1x1
    for (UINT i = 0; i < 7; ++i) {
        // Level 0 is the one level of the large file and the others shift by one: texture level 1,
        // 32 x 16, is level 0 of the smaller file.
        const gfx::ImageLevel& level = i == 0 ? top.levels[0] : rest.levels[i - 1];
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(i, &desc);
        EXPECT_EQ(desc.Width, level.width);
        EXPECT_EQ(desc.Height, level.height);
        EXPECT_EQ(LevelBytes(texture, i, level.rowPitch,
                             gfx::RowCount(gfx::PixelFormat::Bc3, level.height)),
                  level.bytes)
            << "level " << i;
    }
    texture->Release();

    const std::vector<uint8_t> sameSize = Dds(gfx::PixelFormat::Bc3, 64, 32, 0);
    const std::vector<uint8_t> otherFormat = Dds(gfx::PixelFormat::Bc1, 32, 16, 0);
    const std::vector<uint8_t> quarter = Dds(gfx::PixelFormat::Bc3, 16, 8, 0);
    const std::vector<uint8_t> bitmap = Bmp24(32, 16);
    // Loses one byte of the last level while the header stays intact, so this must be reported as
    // truncation and not as a bad file.
    const std::vector<uint8_t> cut(restFile.begin(), restFile.end() - 1);
    const struct {
        const char* name;
        // A reference, so the vectors declared above must outlive the table.
        const std::vector<uint8_t>& rest;
        D3DFORMAT format;
        HRESULT expected;
    } cases[] = {
        {"a chain of the same size", sameSize, D3DFMT_DXT5, D3DERR_INVALIDCALL},
        {"a chain of a quarter the size", quarter, D3DFMT_DXT5, D3DERR_INVALIDCALL},
        {"a chain in another block format", otherFormat, D3DFMT_DXT5, D3DERR_INVALIDCALL},
        {"a chain that is not a DDS", bitmap, D3DFMT_DXT5, D3DERR_INVALIDCALL},
        {"asked for in another block format", restFile, D3DFMT_DXT1, D3DERR_INVALIDCALL},
        {"a chain cut short", cut, D3DFMT_DXT5, TruncatedFileResult()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-null marker, set again for each case, so that the null check below proves the
        // failing call cleared the output. It is never dereferenced or released.
        texture = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_EQ(
            CreateTextureOverChain(device_, topFile.data(), topFile.size(), c.rest.data(),
                                   c.rest.size(), Options(c.format, D3DPOOL_MANAGED), &texture),
            c.expected);
        EXPECT_EQ(texture, nullptr);
    }
}

TEST_F(DeviceTest, BitmapExpandsToArgbTexels) {
    const std::vector<uint8_t> file = Bmp24(20, 12);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(CreateTextureFromMemory(device_, file.data(), file.size(),
                                      Options(D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, 1), &texture),
              D3D_OK);
    const std::vector<uint8_t> texels = LevelBytes(texture, 0, 20 * 4, 12);
    // Guards the indexing below, since LevelBytes returns nothing when the lock fails.
    ASSERT_EQ(texels.size(), 20u * 12 * 4);
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 20; ++x) {
            // Texel (5, 3) starts at (3 * 20 + 5) * 4 = 260 and holds 128, 12, 20, 255. BMP rows
            // are stored bottom-up, so the check on y also catches a picture loaded upside down.
            const uint8_t* t = &texels[(y * 20 + x) * 4];  // B, G, R, A in memory
            ASSERT_EQ(t[2], x * 4) << x << "," << y;
            ASSERT_EQ(t[1], y * 4) << x << "," << y;
            ASSERT_EQ(t[0], 128);
            ASSERT_EQ(t[3], 255);
        }
    texture->Release();
}

TEST_F(DeviceTest, SizesLevelsAndPoolsFollowTheRequest) {
    const std::vector<uint8_t> bmp = Bmp24(64, 64);
    const std::vector<uint8_t> dxt1 = Dds(gfx::PixelFormat::Bc1, 64, 64, 1);
    // For width, height and level count, 0 and kTextureDefault give the same result here: the
    // file's size and a full chain. The last column follows from the resulting size, so 32 x 16
    // gives 32, 16, 8, 4, 2, 1, or 6 levels, while an explicit 3 stops after 16 x 16.
    struct Case {
        const std::vector<uint8_t>* file;
        UINT width, height, levels;
        D3DFORMAT format;
        D3DPOOL pool;
        DWORD filter;
        UINT wantWidth, wantHeight, wantLevels;
    } cases[] = {
        {&bmp, kTextureDefault, kTextureDefault, kTextureDefault, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
         kTextureDefault, 64, 64, 7},
        {&bmp, 32, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, kFilterPoint, 32, 16, 6},
        {&bmp, 0, 0, 3, D3DFMT_DXT1, D3DPOOL_MANAGED, kFilterTriangle, 64, 64, 3},
        {&dxt1, kTextureDefault, kTextureDefault, 1, D3DFMT_DXT5, D3DPOOL_MANAGED, kFilterTriangle,
         64, 64, 1},
        {&dxt1, 32, 32, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, kTextureDefault, 32, 32, 6},
    };
    for (const Case& c : cases) {
        TextureOptions options = Options(c.format, c.pool, c.levels);
        options.width = c.width;
        options.height = c.height;
        // One filter value serves both the resize to level 0 and the steps down the chain.
        options.filter = options.mipFilter = c.filter;
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(
            CreateTextureFromMemory(device_, c.file->data(), c.file->size(), options, &texture),
            D3D_OK);
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, c.wantWidth);
        EXPECT_EQ(desc.Height, c.wantHeight);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Pool, c.pool);
        EXPECT_EQ(texture->GetLevelCount(), c.wantLevels);
        texture->Release();
    }
}

TEST_F(DeviceTest, FailedTextureLoadsLeaveNothing) {
    const std::vector<uint8_t> file = Bmp24(8, 8);
    // The marker shows that the first failing call clears the output; the later calls must leave
    // it null.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
    const TextureOptions argb = Options(D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    // A file cut short and a file with a bad field stay apart up to the caller, on the decoding
    // path and on the DDS path that uploads the file's own levels, staged or not.
    std::vector<uint8_t> zeroWidth = file;
    // The field follows the 14-byte file header and the 4-byte header size, hence offset 18.
    std::memset(zeroWidth.data() + 18, 0, 4);  // BITMAPINFOHEADER.biWidth
    const std::vector<uint8_t> dds = Dds(gfx::PixelFormat::Bc3, 8, 8, 1);
    std::vector<uint8_t> badHeaderSize = dds;
    badHeaderSize[4] = 120;  // the header's own size, 124 in every DDS
    // The bitmap has 54 header bytes and 8 rows of 24, 246 in all. Half of it is 123 bytes, so the
    // headers survive and only the texels are cut, which makes the expected result truncation.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        D3DPOOL pool;
        HRESULT want;
    } broken[] = {
        {"bitmap cut",
         {file.begin(), file.begin() + file.size() / 2},
         D3DPOOL_MANAGED,
         TruncatedFileResult()},
        {"bitmap of width 0", zeroWidth, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"DDS cut", {dds.begin(), dds.end() - 1}, D3DPOOL_DEFAULT, TruncatedFileResult()},
        {"DDS with a bad header size", badHeaderSize, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
    };
    for (const auto& c : broken) {
        EXPECT_EQ(CreateTextureFromMemory(device_, c.bytes.data(), c.bytes.size(),
                                          Options(D3DFMT_DXT5, c.pool), &texture),
                  c.want)
            << c.name;
        EXPECT_EQ(texture, nullptr) << c.name;
    }
    // Starts like a little-endian TIFF. A format the loader does not handle must give a different
    // result from a damaged file of a handled one.
    const uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
    EXPECT_EQ(CreateTextureFromMemory(device_, tiff, sizeof tiff, argb, &texture),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(CreateTextureFromMemory(device_, file.data(), file.size(),
                                      Options(D3DFMT_R5G6B5, D3DPOOL_MANAGED), &texture),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(CreateTextureFromMemory(nullptr, file.data(), file.size(), argb, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(CreateTextureFromResource(device_, GetModuleHandleW(nullptr), 9999, argb, &texture),
              D3DERR_NOTFOUND);
    EXPECT_EQ(texture, nullptr);
}

// A square facing the viewer covering the middle half of clip space, two clockwise triangles,
// with u growing along +x and v along -y.
XMesh Square() {
    // No transforms are set on the device, so positions go through as clip space: -0.5 to 0.5
    // covers pixels 16 to 48 of the 64-pixel target. That is why (32, 32) is tested as inside and
    // (4, 4) and (60, 60) as outside.
    XMesh mesh;
    mesh.positions = {
        {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}};
    mesh.normals.assign(4, Vector3{0.0f, 0.0f, -1.0f});
    mesh.texcoords = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    mesh.hasNormals = mesh.hasTexcoords = true;
    return mesh;
}

// The first three elements take 12 + 12 + 8 = 32 bytes, the stride of the mesh as loaded; the
// tangent appended at 32 brings the stride to 44.
const D3DVERTEXELEMENT9 kTangentLayout[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    D3DDECL_END(),
};

TEST_F(DeviceTest, MeshLoadsClonesGetsTangentsAndDraws) {
    const std::vector<uint8_t> file = WriteXFile(Square(), XFileEncoding::Compressed);
    std::unique_ptr<Mesh> loaded;
    ASSERT_EQ(LoadMeshFromMemory(device_, file.data(), file.size(), D3DPOOL_SYSTEMMEM, &loaded),
              D3D_OK);
    EXPECT_EQ(loaded->VertexCount(), 4u);
    EXPECT_EQ(loaded->FaceCount(), 2u);
    EXPECT_EQ(loaded->Stride(), 32u);

    std::unique_ptr<Mesh> mesh;
    ASSERT_EQ(loaded->Clone(kTangentLayout, D3DPOOL_MANAGED, &mesh), D3D_OK);
    // Destroys the source first, so everything that follows also shows that the clone does not
    // depend on it.
    loaded.reset();
    D3DVERTEXELEMENT9 declaration[kMaxDeclarationElements];
    ASSERT_EQ(mesh->GetDeclaration(declaration), D3D_OK);
    // The compared size includes the end marker, so an extra element would be noticed.
    EXPECT_EQ(std::memcmp(declaration, kTangentLayout, sizeof kTangentLayout), 0);
    ASSERT_EQ(mesh->Stride(), 44u);
    ASSERT_EQ(mesh->ComputeTangents(0, 0, true), D3D_OK);
    for (UINT v = 0; v < mesh->VertexCount(); ++v) {
        // Eleven floats are the 44-byte record: position 0 to 2, normal 3 to 5, texture
        // coordinates 6 and 7, tangent 8 to 10.
        float record[11];
        std::memcpy(record, mesh->Vertices().data() + v * 44, sizeof record);
        EXPECT_FLOAT_EQ(record[6], Square().texcoords[v].u) << "texture coordinate kept";
        EXPECT_NEAR(record[8], 1.0f, 1e-5f) << "tangent points along +x at vertex " << v;
        // Absolute values are summed so that opposite errors in y and z cannot cancel out.
        EXPECT_NEAR(std::fabs(record[9]) + std::fabs(record[10]), 0.0f, 1e-5f);
    }

    // Drawn with the fixed pipeline and lighting off, the square is white on black.
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The square winds clockwise, so culling counter-clockwise faces keeps it.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // With no texture and no colour in the vertices, the fixed pipeline uses its default white
    // diffuse, which gives the 0xFFFFFF checked below.
    device_->SetTexture(0, nullptr);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(mesh->DrawSubset(0), D3D_OK);
    EXPECT_EQ(mesh->DrawSubset(1), D3D_OK) << "other subsets draw nothing";
    device_->EndScene();
    EXPECT_EQ(ReadBack(32, 32), 0xFFFFFFu);
    EXPECT_EQ(ReadBack(4, 4), 0x000000u);

    // Calls the mesh's own Release, not the release of the unique_ptr: the Mesh object stays
    // alive, and drawing it must now fail with an error.
    mesh->Release();
    EXPECT_EQ(mesh->DrawSubset(0), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, FailedMeshLoadsLeaveNothing) {
    const std::vector<uint8_t> file = WriteXFile(Square(), XFileEncoding::Binary);
    std::unique_ptr<Mesh> mesh;
    EXPECT_EQ(LoadMeshFromMemory(device_, file.data(), file.size() - 8, D3DPOOL_MANAGED, &mesh),
              TruncatedFileResult());
    EXPECT_EQ(mesh, nullptr);
    std::vector<uint8_t> badFormat = file;
    // The format tag sits behind the 8 characters of "xof " and the version.
    std::memcpy(badFormat.data() + 8, "abc ", 4);  // neither "bin " nor "bzip"
    EXPECT_EQ(
        LoadMeshFromMemory(device_, badFormat.data(), badFormat.size(), D3DPOOL_MANAGED, &mesh),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh, nullptr);
    // A text file is a valid kind of .x file that the loader does not read, so it gets the
    // not-available result and not the one for a bad field. The length passed leaves out the
    // terminating zero.
    const char text[] = "xof 0303txt 0032\nMesh {}\n";
    EXPECT_EQ(LoadMeshFromMemory(device_, text, sizeof text - 1, D3DPOOL_MANAGED, &mesh),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(
        LoadMeshFromResource(device_, GetModuleHandleW(nullptr), 9999, D3DPOOL_MANAGED, &mesh),
        D3DERR_NOTFOUND);
    EXPECT_EQ(mesh, nullptr);

    ASSERT_EQ(LoadMeshFromMemory(device_, file.data(), file.size(), D3DPOOL_MANAGED, &mesh),
              D3D_OK);
    // The mesh has the 32-byte layout it was loaded with, so there is nowhere to store a tangent.
    EXPECT_EQ(mesh->ComputeTangents(0, 0, true), D3DERR_INVALIDCALL) << "no tangent element";
    const D3DVERTEXELEMENT9 colour[] = {
        {0, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END()};
    std::unique_ptr<Mesh> clone;
    EXPECT_EQ(mesh->Clone(colour, D3DPOOL_MANAGED, &clone), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(clone, nullptr);
}

TEST_F(DeviceTest, ShaderSectionsFromTheResourceRunOnTheDevice) {
    const HMODULE module = GetModuleHandleW(nullptr);
    const ShaderAssembly vs =
        AssembleShaderFromResource(module, ID_TEST_SHADERS, "VS_Pass", "vs.1.1");
    const ShaderAssembly ps =
        AssembleShaderFromResource(module, ID_TEST_SHADERS, "PS_Red", "ps.2.0");
    // These must stop the test: CreateVertexShader and CreatePixelShader take no length and read
    // tokens up to the end marker, so tokens from a failed assembly must not reach them.
    ASSERT_TRUE(vs.ok) << vs.messages;
    ASSERT_TRUE(ps.ok) << ps.messages;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    ASSERT_EQ(device_->CreateVertexShader(reinterpret_cast<const DWORD*>(vs.tokens.data()),
                                          &vertexShader),
              D3D_OK);
    ASSERT_EQ(
        device_->CreatePixelShader(reinterpret_cast<const DWORD*>(ps.tokens.data()), &pixelShader),
        D3D_OK);

    const std::vector<uint8_t> file = WriteXFile(Square(), XFileEncoding::Binary);
    std::unique_ptr<Mesh> mesh;
    ASSERT_EQ(LoadMeshFromMemory(device_, file.data(), file.size(), D3DPOOL_MANAGED, &mesh),
              D3D_OK);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device_->SetVertexShader(vertexShader);
    device_->SetPixelShader(pixelShader);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(mesh->DrawSubset(0), D3D_OK);
    device_->EndScene();
    // The device holds references to bound shaders. Unbinding them lets the Release calls below
    // drop the last ones.
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    // Red can only come from the pixel shader, as the fixed pipeline draws the same square white.
    EXPECT_EQ(ReadBack(32, 32), 0xFF0000u);
    EXPECT_EQ(ReadBack(60, 60), 0x000000u);
    mesh.reset();
    vertexShader->Release();
    pixelShader->Release();

    const ShaderAssembly missing = AssembleShaderFromResource(module, 9999, "VS_Pass", "vs.1.1");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.messages.find("missing"), std::string::npos);
    // The same resource and profile assembled above, so this failure comes from the section name
    // alone.
    const ShaderAssembly wrongEntry =
        AssembleShaderFromResource(module, ID_TEST_SHADERS, "VS_Other", "vs.1.1");
    EXPECT_FALSE(wrongEntry.ok);
}

}  // namespace
