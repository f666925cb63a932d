// The project's picture decoders against Wine's D3DX texture loader: the same DDS, JPEG and BMP
// files decoded by DecodeImageFile and loaded by D3DX into an A8R8G8B8 texture at their own size
// must give the same texels, and a resampled load must come out close.
#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gfx/bmp.h"
#include "gfx/dds.h"
#include "gfx/image.h"
#include "tests/d3dx_peer.h"
#include "tests/peer_device.h"

namespace {

using CreateTextureFn = HRESULT(WINAPI*)(IDirect3DDevice9*, const void*, UINT, UINT, UINT, UINT,
                                         DWORD, D3DFORMAT, D3DPOOL, DWORD, DWORD, D3DCOLOR,
                                         D3DXIMAGE_INFO*, PALETTEENTRY*, IDirect3DTexture9**);

constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;

// A smooth picture with some edges: gradients in red and green, a ring in blue, alpha falling
// across the picture (so DXT5's alpha blocks have something to do).
gfx::ImageLevel MakePicture(uint32_t width, uint32_t height) {
    gfx::ImageLevel level = gfx::MakeLevel(gfx::PixelFormat::Rgba8, width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &level.bytes[(size_t{y} * width + x) * 4];
            const float dx = static_cast<float>(x) - width / 2.0f;
            const float dy = static_cast<float>(y) - height / 2.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            p[0] = static_cast<uint8_t>(x * 255 / (width - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (height - 1));
            p[2] = static_cast<uint8_t>(127.5f + 127.5f * std::cos(r * 0.15f));
            p[3] = static_cast<uint8_t>(255 - (x + y) * 255 / (width + height - 2));
        }
    }
    return level;
}

std::vector<uint8_t> MakeDds(gfx::PixelFormat format, uint32_t levels) {
    gfx::Image image;
    image.format = format;
    for (const gfx::ImageLevel& level :
         gfx::BuildMipChain(MakePicture(kWidth, kHeight), levels, gfx::ResampleFilter::Default)) {
        image.levels.push_back(gfx::EncodeLevelFromRgba(level, format));
    }
    std::vector<uint8_t> file;
    EXPECT_EQ(gfx::WriteDds(image, file), gfx::ImageStatus::Ok);
    return file;
}

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

std::vector<uint8_t> MakeJpeg() {
    const gfx::ImageLevel picture = MakePicture(kWidth, kHeight);
    std::vector<uint8_t> file;
    stbi_write_jpg_to_func(AppendBytes, &file, kWidth, kHeight, 4, picture.bytes.data(), 90);
    return file;
}

std::vector<uint8_t> MakeBmp8() {
    gfx::PalettedPicture picture;
    picture.width = kWidth;
    picture.height = kHeight;
    for (int i = 0; i < 256; ++i) {
        picture.palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                   static_cast<uint8_t>((i * 7) & 255)});
    }
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            picture.indices.push_back(static_cast<uint8_t>((x * 3 + y * 5) & 255));
        }
    }
    std::vector<uint8_t> file;
    EXPECT_EQ(gfx::WriteBmp8(picture, file), gfx::ImageStatus::Ok);
    return file;
}

std::vector<uint8_t> MakeBmp24() {
    std::vector<uint8_t> file;
    EXPECT_EQ(gfx::WriteBmp24(MakePicture(kWidth, kHeight), file), gfx::ImageStatus::Ok);
    return file;
}

class ImagePeer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peer_.loaded()) << "Wine's d3dx9_43.dll is missing";
        ASSERT_TRUE(device_.ok()) << "CreateDevice failed: 0x" << std::hex << device_.result();
        create_ = peer_.Get<CreateTextureFn>("D3DXCreateTextureFromFileInMemoryEx");
        ASSERT_NE(create_, nullptr);
    }

    // D3DX's level 0 of `file` as an A8R8G8B8 texture of width x height, turned into Rgba8.
    gfx::ImageLevel Theirs(const std::vector<uint8_t>& file, UINT width, UINT height,
                           DWORD filter) {
        gfx::ImageLevel out;
        IDirect3DTexture9* texture = nullptr;
        const HRESULT hr = create_(device_.device(), file.data(), static_cast<UINT>(file.size()),
                                   width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, filter,
                                   D3DX_FILTER_NONE, 0, nullptr, nullptr, &texture);
        EXPECT_EQ(hr, D3D_OK) << "D3DX refused the file";
        if (FAILED(hr)) {
            return out;
        }
        D3DSURFACE_DESC desc;
        D3DLOCKED_RECT rect;
        if (SUCCEEDED(texture->GetLevelDesc(0, &desc)) && desc.Format == D3DFMT_A8R8G8B8 &&
            SUCCEEDED(texture->LockRect(0, &rect, nullptr, D3DLOCK_READONLY))) {
            out = gfx::MakeLevel(gfx::PixelFormat::Rgba8, desc.Width, desc.Height);
            for (UINT y = 0; y < desc.Height; ++y) {
                const auto* row = static_cast<const uint8_t*>(rect.pBits) + size_t{y} * rect.Pitch;
                for (UINT x = 0; x < desc.Width; ++x) {
                    uint8_t* p = &out.bytes[(size_t{y} * desc.Width + x) * 4];
                    p[0] = row[x * 4 + 2];
                    p[1] = row[x * 4 + 1];
                    p[2] = row[x * 4 + 0];
                    p[3] = row[x * 4 + 3];
                }
            }
            texture->UnlockRect(0);
        }
        texture->Release();
        return out;
    }

    D3dxPeer peer_;
    PeerDevice device_;
    CreateTextureFn create_ = nullptr;
};

// The largest difference of any channel of any texel, checked against `tolerance`, with the
// worst texel named; returns the difference for the report.
int ExpectClose(const gfx::ImageLevel& ours, const gfx::ImageLevel& theirs, int tolerance,
                const char* what) {
    EXPECT_EQ(ours.width, theirs.width) << what;
    EXPECT_EQ(ours.height, theirs.height) << what;
    if (ours.width != theirs.width || ours.height != theirs.height) {
        return 256;
    }
    int worst = 0;
    size_t worstAt = 0;
    double sum = 0;
    for (size_t i = 0; i < ours.bytes.size(); ++i) {
        const int d = std::abs(int{ours.bytes[i]} - int{theirs.bytes[i]});
        sum += d;
        if (d > worst) {
            worst = d;
            worstAt = i;
        }
    }
    const size_t texel = worstAt / 4;
    EXPECT_LE(worst, tolerance) << what << ": texel (" << texel % ours.width << ", "
                                << texel / ours.width << ") channel " << worstAt % 4 << " ours "
                                << int{ours.bytes[worstAt]} << " theirs "
                                << int{theirs.bytes[worstAt]};
    const double mean = sum / static_cast<double>(std::max<size_t>(1, ours.bytes.size()));
    // Whatever the largest difference is allowed to be, most texels must agree closely.
    EXPECT_LE(mean, 1.5) << what;
    std::printf("%s: largest difference %d, mean %.3f\n", what, worst, mean);
    return worst;
}

TEST_F(ImagePeer, DecodedTexelsMatch) {
    // DXT: the two in-between colours are 1/3 and 2/3 of the way between the end points, and
    // decoders round that differently; BMP is exact. JPEG decoders differ in their inverse DCT and
    // above all in how they upsample the half-size chroma planes (stb_image_write halves them at
    // quality 90): against Wine's decoder the largest difference seen is 12 levels, in blue at a
    // dark, fast-changing part of the ring, with a mean well under one level.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        int tolerance;
    } cases[] = {
        {"DXT1 with mips", MakeDds(gfx::PixelFormat::Bc1, gfx::kFullMipChain), 2},
        {"DXT5", MakeDds(gfx::PixelFormat::Bc3, 1), 2},
        {"JPEG", MakeJpeg(), 16},
        {"8-bit BMP", MakeBmp8(), 0},
        {"24-bit BMP", MakeBmp24(), 0},
    };
    for (const auto& c : cases) {
        gfx::Image image;
        ASSERT_EQ(gfx::DecodeImageFile(c.file.data(), c.file.size(), image), gfx::ImageStatus::Ok)
            << c.name;
        ASSERT_FALSE(image.levels.empty()) << c.name;
        const gfx::ImageLevel ours = gfx::DecodeLevelToRgba(image.format, image.levels[0]);
        const gfx::ImageLevel theirs =
            Theirs(c.file, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, D3DX_FILTER_NONE);
        ExpectClose(ours, theirs, c.tolerance, c.name);
    }
}

// Ours at half size with `filter`, as Rgba8.
gfx::ImageLevel OursHalved(const std::vector<uint8_t>& file, gfx::ResampleFilter filter) {
    gfx::TextureRequest request;
    request.width = kWidth / 2;
    request.height = kHeight / 2;
    request.mipLevels = 1;
    request.format = gfx::PixelFormat::Bgra8;
    request.imageFilter = filter;
    request.mipFilter = filter;
    gfx::Image image;
    EXPECT_EQ(gfx::LoadTextureImage(file.data(), file.size(), request, image),
              gfx::ImageStatus::Ok);
    if (image.levels.size() != 1) {
        ADD_FAILURE() << "expected one level";
        return {};
    }
    return gfx::DecodeLevelToRgba(image.format, image.levels[0]);
}

bool SameTexels(const gfx::ImageLevel& a, const gfx::ImageLevel& b) {
    return a.width == b.width && a.height == b.height && a.bytes == b.bytes;
}

TEST_F(ImagePeer, HalvedDxt5) {
    const std::vector<uint8_t> file = MakeDds(gfx::PixelFormat::Bc3, 1);
    // Nearest texel at a halving is a tie: the centre of destination texel x falls on the border
    // of source texels 2x and 2x + 1. Wine and ours break the tie differently (up to 44 levels
    // apart on this picture), and the documentation leaves it open, so this is reported, not
    // compared.
    {
        const gfx::ImageLevel ours = OursHalved(file, gfx::ResampleFilter::Point);
        const gfx::ImageLevel theirs = Theirs(file, kWidth / 2, kHeight / 2, D3DX_FILTER_POINT);
        int worst = 0;
        for (size_t i = 0; i < ours.bytes.size() && i < theirs.bytes.size(); ++i) {
            worst = std::max(worst, std::abs(int{ours.bytes[i]} - int{theirs.bytes[i]}));
        }
        std::printf("DXT5 halved, point filter: largest difference %d (tie broken apart)\n", worst);
    }

    // Wine 8 has no triangle filter ("Unhandled filter 0x4") and point-samples instead, so its
    // result is a reference only when it differs from its own point sampling. Two tent filters
    // of the same radius over a smooth picture may still place or weigh taps a little apart.
    const gfx::ImageLevel theirs = Theirs(file, kWidth / 2, kHeight / 2, D3DX_FILTER_TRIANGLE);
    const gfx::ImageLevel ours = OursHalved(file, gfx::ResampleFilter::Triangle);
    if (SameTexels(theirs, Theirs(file, kWidth / 2, kHeight / 2, D3DX_FILTER_POINT))) {
        int worst = 0;
        for (size_t i = 0; i < ours.bytes.size() && i < theirs.bytes.size(); ++i) {
            worst = std::max(worst, std::abs(int{ours.bytes[i]} - int{theirs.bytes[i]}));
        }
        std::printf(
            "DXT5 halved, triangle filter: D3DX point-samples instead; ours differs from "
            "that by up to %d (not compared)\n",
            worst);
    } else {
        ExpectClose(ours, theirs, 24, "DXT5 halved, triangle filter");
    }
}

}  // namespace
