// Writes every sun picture, flare element and the loading bar as PNG files into a folder, plus
// one sheet of them all on a dark ground, for looking at while tuning the drawings.
//   usage: sun_pictures_preview <folder>
#include <cstdio>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "tools/assets/icon.h"
#include "tools/assets/sun_pictures.h"

namespace {

struct Named {
    std::string name;
    gfx::ImageLevel level;
};

bool WritePng(const std::string& path, const gfx::ImageLevel& level) {
    return stbi_write_png(path.c_str(), static_cast<int>(level.width),
                          static_cast<int>(level.height), 4, level.bytes.data(),
                          static_cast<int>(level.rowPitch)) != 0;
}

// Places each picture in a grid cell of `cell` texels, composited over a dark ground by its
// alpha, so the halo shows as it blends.
gfx::ImageLevel MakeSheet(const std::vector<Named>& pictures, uint32_t cell, uint32_t columns) {
    const uint32_t rows = static_cast<uint32_t>((pictures.size() + columns - 1) / columns);
    gfx::ImageLevel sheet = gfx::MakeLevel(gfx::PixelFormat::Rgba8, cell * columns, cell * rows);
    for (size_t i = 0; i < sheet.bytes.size(); i += 4) {
        sheet.bytes[i] = sheet.bytes[i + 1] = 20;
        sheet.bytes[i + 2] = 30;
        sheet.bytes[i + 3] = 255;
    }
    for (size_t n = 0; n < pictures.size(); ++n) {
        const gfx::ImageLevel& p = pictures[n].level;
        const uint32_t ox = static_cast<uint32_t>(n % columns) * cell;
        const uint32_t oy = static_cast<uint32_t>(n / columns) * cell;
        for (uint32_t y = 0; y < p.height && y < cell; ++y) {
            for (uint32_t x = 0; x < p.width && x < cell; ++x) {
                const uint8_t* s = p.bytes.data() + y * p.rowPitch + x * 4;
                uint8_t* d = sheet.bytes.data() + (oy + y) * sheet.rowPitch + (ox + x) * 4;
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<uint8_t>((s[c] * s[3] + d[c] * (255 - s[3])) / 255);
            }
        }
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<Named> pictures = {
        {"halo_360", assets::MakeHalo(256)},
        {"long_rays_361", assets::MakeLongRays(512)},
        {"short_rays_362", assets::MakeShortRays(256)},
        {"sun_disc_363", assets::MakeSunDisc(128)},
        {"loading_bar_234", assets::MakeLoadingBar(256, 16)},
    };
    for (int slot = 0; slot < assets::kFlareElementCount; ++slot)
        pictures.push_back({"flare_" + std::to_string(slot), assets::MakeFlareElement(slot, 128)});

    for (const Named& p : pictures) {
        if (!WritePng(folder + "/" + p.name + ".png", p.level)) {
            std::fprintf(stderr, "cannot write %s\n", p.name.c_str());
            return 1;
        }
    }
    std::vector<Named> flares(pictures.begin() + 5, pictures.end());
    std::vector<Named> sun(pictures.begin(), pictures.begin() + 5);
    // The bar is tiny: also write it four times larger, texel for texel.
    const gfx::ImageLevel& bar = pictures[4].level;
    gfx::ImageLevel big = gfx::MakeLevel(gfx::PixelFormat::Rgba8, bar.width * 4, bar.height * 4);
    for (uint32_t y = 0; y < big.height; ++y)
        for (uint32_t x = 0; x < big.width; ++x)
            for (int c = 0; c < 4; ++c)
                big.bytes[y * big.rowPitch + x * 4 + c] =
                    bar.bytes[(y / 4) * bar.rowPitch + (x / 4) * 4 + c];
    WritePng(folder + "/loading_bar_x4.png", big);
    WritePng(folder + "/sheet_flares.png", MakeSheet(flares, 130, 8));
    WritePng(folder + "/sheet_sun.png", MakeSheet(sun, 514, 5));
    // An icon file drawn from the halo, to check the writer with an outside reader.
    const std::vector<uint8_t> icon = assets::MakeIconFile(assets::MakeHalo);
    if (FILE* f = std::fopen((folder + "/halo.ico").c_str(), "wb")) {
        std::fwrite(icon.data(), 1, icon.size(), f);
        std::fclose(f);
    }
    return 0;
}
