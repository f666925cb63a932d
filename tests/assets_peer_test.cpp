// The generated pictures and meshes, read from the build tree, through Wine's D3DX and through the
// project's readers: the same sizes, levels and formats, close texels, the sphere's counts; and
// every one of them embedded in Quorvane.exe.
#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "gfx/xfile.h"
#include "resources/resource_ids.h"
#include "tests/d3dx_peer.h"
#include "tests/peer_device.h"

namespace {

using ImageInfoFn = HRESULT(WINAPI*)(const void*, UINT, D3DXIMAGE_INFO*);
using CreateTextureFn = HRESULT(WINAPI*)(IDirect3DDevice9*, const void*, UINT, UINT, UINT, UINT,
                                         DWORD, D3DFORMAT, D3DPOOL, DWORD, DWORD, D3DCOLOR,
                                         D3DXIMAGE_INFO*, PALETTEENTRY*, IDirect3DTexture9**);
using LoadMeshFn = HRESULT(WINAPI*)(const void*, DWORD, DWORD, IDirect3DDevice9*, ID3DXBuffer**,
                                    ID3DXBuffer**, ID3DXBuffer**, DWORD*, ID3DXMesh**);

// Binary mode keeps the bytes as they are on disk, with no line-end translation. A file that
// cannot be opened raises nothing: the stream yields no characters and the result is an empty
// vector, which both callers test for before they decode.
std::vector<uint8_t> ReadAsset(const std::string& name) {
    // The folder is a path of the build machine; Wine shows its root as drive Z:.
    std::ifstream file(std::string("Z:") + QUORVANE_ASSETS_DIR + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>());
}

struct Picture {
    const char* name;
    D3DFORMAT format;  // as D3DX reports the file
};

// The comparison runs over this table alone, so a picture not listed here is not compared.
const Picture kPictures[] = {
    {"planet_color.dds", D3DFMT_DXT5},  {"planet_color_large.dds", D3DFMT_DXT5},
    {"planet_normal.dds", D3DFMT_DXT1}, {"sky.dds", D3DFMT_DXT1},
    {"halo.dds", D3DFMT_DXT5},          {"rays_long.jpg", D3DFMT_R8G8B8},
    {"rays_short.jpg", D3DFMT_R8G8B8},  {"sun.jpg", D3DFMT_R8G8B8},
    {"splash.jpg", D3DFMT_R8G8B8},      {"bar.jpg", D3DFMT_R8G8B8},
    {"preview.bmp", D3DFMT_P8},         {"dialog.bmp", D3DFMT_P8},
    {"flare_390.bmp", D3DFMT_P8},       {"flare_395.bmp", D3DFMT_P8},
    {"flare_380.bmp", D3DFMT_P8},       {"flare_389.bmp", D3DFMT_P8},
};

// GoogleTest builds a new fixture for each test, so the D3DX library and the device are set up
// again each time. Both are made with the object, before SetUp, which only looks at how that went;
// a fatal failure there skips the test body, so the bodies use the three function pointers without
// testing them.
class AssetsPeer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peer_.loaded()) << "Wine's d3dx9_43.dll is missing";
        ASSERT_TRUE(device_.ok()) << "CreateDevice failed: 0x" << std::hex << device_.result();
        info_ = peer_.Get<ImageInfoFn>("D3DXGetImageInfoFromFileInMemory");
        create_ = peer_.Get<CreateTextureFn>("D3DXCreateTextureFromFileInMemoryEx");
        load_ = peer_.Get<LoadMeshFn>("D3DXLoadMeshFromXInMemory");
        ASSERT_TRUE(info_ != nullptr && create_ != nullptr && load_ != nullptr);
    }

    D3dxPeer peer_;
    PeerDevice device_;
    ImageInfoFn info_ = nullptr;
    CreateTextureFn create_ = nullptr;
    LoadMeshFn load_ = nullptr;
};

// Each picture goes through both decoders: first the header facts are compared, then the texels of
// level 0. An ASSERT that fails ends the whole loop, leaving later pictures unread, while an
// EXPECT lets it go on.
TEST_F(AssetsPeer, PicturesReadTheSameThroughD3dx) {
    for (const Picture& picture : kPictures) {
        SCOPED_TRACE(picture.name);
        std::vector<uint8_t> file = ReadAsset(picture.name);
        ASSERT_FALSE(file.empty()) << "not generated";
        gfx::Image ours;
        ASSERT_EQ(gfx::DecodeImageFile(file.data(), file.size(), ours), gfx::ImageStatus::Ok);
        D3DXIMAGE_INFO info = {};
        ASSERT_EQ(info_(file.data(), static_cast<UINT>(file.size()), &info), D3D_OK);
        EXPECT_EQ(info.Width, ours.Width());
        EXPECT_EQ(info.Height, ours.Height());
        EXPECT_EQ(info.MipLevels, ours.levels.size());
        EXPECT_EQ(info.Format, picture.format);

        // Level 0 as 32-bit texels, unfiltered, compared with the project's own decoding.
        IDirect3DTexture9* texture = nullptr;
        // D3DX_DEFAULT_NONPOW2 keeps the file's own size instead of rounding it up to a power of
        // two, and D3DX_FILTER_NONE prevents resampling. Without these, texels at the same x and y
        // would not correspond. The scratch pool can be locked and is not bound by the formats the
        // device supports.
        ASSERT_EQ(create_(device_.device(), file.data(), static_cast<UINT>(file.size()),
                          D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_A8R8G8B8,
                          D3DPOOL_SCRATCH, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr,
                          &texture),
                  D3D_OK);
        D3DLOCKED_RECT rect = {};
        ASSERT_EQ(texture->LockRect(0, &rect, nullptr, D3DLOCK_READONLY), D3D_OK);
        gfx::ImageLevel mine = gfx::DecodeLevelToRgba(ours.format, ours.levels[0]);
        double sum = 0.0;
        int worst = 0;
        for (uint32_t y = 0; y < mine.height; ++y) {
            // Pitch is the distance between rows in bytes and may be larger than width * 4, so
            // rows are found through it. The project's own rows are indexed as packed, four bytes
            // a texel.
            const auto* row = static_cast<const uint8_t*>(rect.pBits) + size_t(y) * rect.Pitch;
            for (uint32_t x = 0; x < mine.width; ++x) {
                const uint8_t* bgra = row + x * 4;
                const uint8_t* rgba = &mine.bytes[(size_t(y) * mine.width + x) * 4];
                for (int c = 0; c < 3; ++c) {
                    // D3DFMT_A8R8G8B8 lies in memory as blue, green, red, alpha, hence the
                    // mirrored index: c = 0 compares bgra[2] with rgba[0], both red. Alpha, at
                    // index 3, is left out of the comparison.
                    int d = std::abs(int(bgra[2 - c]) - int(rgba[c]));
                    sum += d;
                    worst = std::max(worst, d);
                }
            }
        }
        texture->UnlockRect(0);
        texture->Release();
        // Averaged over three channels a texel. A 2 x 2 picture has 12 values, so a sum of 6 gives
        // 0.5, which already fails the strict limit for files other than JPEG. The mean shows a
        // shift of the whole picture, the worst value a single bad texel.
        double mean = sum / (double(mine.width) * mine.height * 3);
        // Block and palette files decode to the same values up to rounding; two JPEG decoders
        // may differ by a few steps in their upsampling and IDCT.
        bool jpeg = file[0] == 0xFF;
        EXPECT_LT(mean, jpeg ? 2.0 : 0.5);
        EXPECT_LE(worst, jpeg ? 48 : 4);
    }
}

TEST_F(AssetsPeer, SphereMeshesLoadThroughD3dx) {
    for (const char* name : {"planet.x", "sky.x"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> file = ReadAsset(name);
        ASSERT_FALSE(file.empty()) << "not generated";
        ID3DXMesh* mesh = nullptr;
        DWORD materials = 0;
        ASSERT_EQ(load_(file.data(), static_cast<DWORD>(file.size()), D3DXMESH_SYSTEMMEM,
                        device_.device(), nullptr, nullptr, nullptr, &materials, &mesh),
                  D3D_OK);
        // 48384 is 3 * 16128: the mesh has three vertices for every face, so a loader that merged
        // equal vertices would fail here.
        EXPECT_EQ(mesh->GetNumVertices(), 48384u);
        EXPECT_EQ(mesh->GetNumFaces(), 16128u);
        mesh->Release();
        XMesh ours;
        ASSERT_EQ(ReadXFile(file.data(), file.size(), ours), XFileStatus::Ok);
        EXPECT_EQ(ours.positions.size(), 48384u);
    }
}

// Stands outside the fixture because it needs neither D3DX nor a device.
TEST(AssetsInProgram, EveryResourceIsEmbedded) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::wstring program(path, length);
    // Keeps the folder with its last separator, so Z:\out\tests.exe becomes Z:\out\Quorvane.exe.
    // With no separator, npos + 1 wraps to 0 and the bare file name remains.
    program = program.substr(0, program.find_last_of(L"\\/") + 1) + L"Quorvane.exe";
    // Mapped as a data file, the program's resources can be read without running its code or
    // loading its imports.
    HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << "cannot open Quorvane.exe";
    // Each generated file under its id and type, from the list the resource script reads.
    constexpr int kType_RCDATA = 10, kType_BITMAP = 2, kType_ICON = 14;  // ICON: the group
    // ASSET pastes its type word onto kType_, so ASSET(5, BITMAP, "a.bmp", m) becomes {5, 2,
    // "a.bmp"}. A type word without a matching constant above does not compile.
    const struct {
        int id, type;
        const char* file;
    } embedded[] = {
#define ASSET(id, type, file, maker) {id, kType_##type, file},
#include "resources/asset_files.inc"
#undef ASSET
    };
    for (const auto& e : embedded) {
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(e.id), MAKEINTRESOURCEW(e.type));
        EXPECT_NE(found, nullptr) << e.file << " as " << e.id;
        // A missing resource has already been reported and has no size to ask for; the loop goes
        // on, so one run names all that are missing.
        if (found != nullptr) {
            EXPECT_GT(SizeofResource(module, found), 0u) << e.file;
        }
    }
    FreeLibrary(module);
}

}  // namespace
