/*
 * Builds two PNG pictures that show the generated assets. WriteContactSheet reads each name from
 * AssetFileNames, turns the file into one or two labelled Tiles (meshes through RenderMesh, icons
 * through DecodeIconImages, the rest through gfx::DecodeImageFile) and flows them into rows.
 * WriteComparisonSheet sets the planet map beside a reference PNG, with two full-size crops and a
 * table of statistics below. Both work out the sheet's size before drawing, paste with Place,
 * label with CaptionFont and end in WriteSheet; an input that cannot be read stops them with error
 * set.
 */
#include "tools/assets/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "gfx/xfile.h"
#include "tools/assets/caption.h"
#include "tools/assets/encode.h"
#include "tools/assets/generator.h"

// The reference map is a PNG, which the project's own readers do not take.
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace assets {

namespace {

// One cell of the contact sheet. The picture must already have its final size, because the layout
// takes its width and height as they are and Place copies it without scaling.
struct Tile {
    std::string label;
    gfx::ImageLevel picture;  // Rgba8, straight alpha
};

// Replaces the old contents of bytes. Only a failure to open returns false; an empty file gives
// true and no bytes, which leaves the decoders to reject it.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Shrinks a picture to fit the box with its proportions kept. The 1.0 in the minimum stops small
// pictures from being enlarged: 2048 x 1024 in a 512 x 256 box gets scale 0.25 and becomes 512 x
// 256, while 64 x 64 comes back as it is. A very thin picture keeps at least one pixel each way.
gfx::ImageLevel Fit(const gfx::ImageLevel& level, uint32_t maxWidth, uint32_t maxHeight) {
    double scale =
        std::min({1.0, double(maxWidth) / level.width, double(maxHeight) / level.height});
    uint32_t w = std::max(1u, static_cast<uint32_t>(std::lround(level.width * scale)));
    uint32_t h = std::max(1u, static_cast<uint32_t>(std::lround(level.height * scale)));
    if (w == level.width && h == level.height) {
        return level;
    }
    return gfx::ResampleRgba(level, w, h, gfx::ResampleFilter::Triangle);
}

// Makes the alpha channel visible as a grey picture. The result is opaque, so Place shows the grey
// values themselves and no checkerboard.
gfx::ImageLevel AlphaAsGrey(const gfx::ImageLevel& level) {
    gfx::ImageLevel out = level;
    for (size_t k = 0; k < out.bytes.size(); k += 4) {
        out.bytes[k] = out.bytes[k + 1] = out.bytes[k + 2] = level.bytes[k + 3];
        out.bytes[k + 3] = 255;
    }
    return out;
}

// A flat-shaded render of the mesh's front faces (clockwise on screen, as the device culls),
// coloured by an 8 x 4 checker of their texture coordinates.
gfx::ImageLevel RenderMesh(const XMesh& mesh, uint32_t size) {
    gfx::ImageLevel out = gfx::MakeLevel(gfx::PixelFormat::Rgba8, size, size);
    std::vector<float> depth(size_t(size) * size, 1e30f);
    float radius = 0.0f;
    for (const Vector3& p : mesh.positions) {
        radius = std::max(radius, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
    }
    // View from the front-left and a little above, looking at the origin (left-handed, +y up).
    const float yaw = 0.5f, pitch = 0.35f;
    // Parallel projection: turn about the y axis by yaw, then tilt by pitch. The order of the last
    // two rotation lines matters, since y and the new z both need the z left by the yaw, which the
    // second of them overwrites.
    auto project = [&](const Vector3& p, float& sx, float& sy, float& sz) {
        float x = p.x * std::cos(yaw) - p.z * std::sin(yaw);
        float z = p.x * std::sin(yaw) + p.z * std::cos(yaw);
        float y = p.y * std::cos(pitch) - z * std::sin(pitch);
        z = p.y * std::sin(pitch) + z * std::cos(pitch);
        // Dividing by the radius, the largest distance of a vertex from the origin, makes a mesh
        // of whatever size fit. The factor 0.45 leaves a margin of 5% on each side: at size 256
        // the furthest possible point lands at 0.95 * 256 = 243.2.
        sx = (x / radius * 0.45f + 0.5f) * size;
        sy = (0.5f - y / radius * 0.45f) * size;
        sz = z;  // larger is further from a viewer looking along +z
    };
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        float x[3], y[3], z[3];
        for (int k = 0; k < 3; ++k) {
            project(mesh.positions[mesh.indices[t + k]], x[k], y[k], z[k]);
        }
        // Screen y grows downwards, so a clockwise triangle has a positive signed area here.
        float area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
        if (area <= 0.0f) {
            continue;
        }
        const TexCoord& tc = mesh.texcoords[mesh.indices[t]];
        const TexCoord& tc2 = mesh.texcoords[mesh.indices[t + 2]];
        // The checker is sampled once per triangle, halfway between its first and third corners,
        // so the whole face gets one colour. With u = 0.3 and v = 0.6 the cells are 2 and 2, the
        // sum is even and the face takes the lighter colour.
        float u = (tc.u + tc2.u) * 0.5f, v = (tc.v + tc2.v) * 0.5f;
        bool checker = (int(u * 8) + int(v * 4)) % 2 == 0;
        const Vector3& n = mesh.normals[mesh.indices[t]];
        // Uses the first corner's normal for the whole face. The clamp keeps faces turned from the
        // light at a fifth of their colour, and its upper limit of 1 keeps base * light within a
        // byte.
        float light =
            std::clamp(0.35f + 0.65f * (0.6f * n.x + 0.6f * n.y - 0.5f * n.z), 0.2f, 1.0f);
        uint8_t base[3] = {static_cast<uint8_t>(checker ? 230 : 90),
                           static_cast<uint8_t>(checker ? 170 : 110),
                           static_cast<uint8_t>(checker ? 90 : 160)};
        // The triangle's bounding box, cut to the picture, so the loops below never index outside
        // depth or out.
        int x0 = std::max(0, int(std::floor(std::min({x[0], x[1], x[2]}))));
        int x1 = std::min(int(size) - 1, int(std::ceil(std::max({x[0], x[1], x[2]}))));
        int y0 = std::max(0, int(std::floor(std::min({y[0], y[1], y[2]}))));
        int y1 = std::min(int(size) - 1, int(std::ceil(std::max({y[0], y[1], y[2]}))));
        for (int py = y0; py <= y1; ++py) {
            for (int px = x0; px <= x1; ++px) {
                float cx = px + 0.5f, cy = py + 0.5f;
                // Edge functions taken at the pixel's centre, each one belonging to the corner
                // opposite its edge. As the area is positive here, a point inside has all three at
                // zero or above. Centres exactly on an edge count as inside, so neighbouring
                // triangles leave no gap between them.
                float w0 = (x[2] - x[1]) * (cy - y[1]) - (y[2] - y[1]) * (cx - x[1]);
                float w1 = (x[0] - x[2]) * (cy - y[2]) - (y[0] - y[2]) * (cx - x[2]);
                float w2 = (x[1] - x[0]) * (cy - y[0]) - (y[1] - y[0]) * (cx - x[0]);
                if (w0 < 0 || w1 < 0 || w2 < 0) {
                    continue;
                }
                // The three weights add up to area, so dividing by it interpolates depth across
                // the face. The nearer surface has the smaller value and wins; at equal depth the
                // triangle drawn first stays.
                float pz = (w0 * z[0] + w1 * z[1] + w2 * z[2]) / area;
                float& d = depth[size_t(py) * size + px];
                if (pz >= d) {
                    continue;
                }
                d = pz;
                uint8_t* texel = &out.bytes[(size_t(py) * size + px) * 4];
                for (int c = 0; c < 3; ++c) {
                    texel[c] = static_cast<uint8_t>(base[c] * light);
                }
                texel[3] = 255;
            }
        }
    }
    return out;
}

// The 32-bit DIB images of an icon file (the 256 one is PNG and is left out), side by side.
bool DecodeIconImages(const std::vector<uint8_t>& file, gfx::ImageLevel& out) {
    auto u16 = [&](size_t at) { return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // Has to come before the first u16 or u32 call, as those readers do no bounds check of their
    // own. The loop condition below does the same for each 16-byte directory entry: the first
    // needs a file of at least 22 bytes.
    if (file.size() < 6) {
        return false;
    }
    uint32_t count = u16(4);
    std::vector<gfx::ImageLevel> images;
    for (uint32_t k = 0; k < count && 6 + 16 * (k + 1) <= file.size(); ++k) {
        size_t entry = 6 + 16 * k;
        // The directory stores a size of 256 as 0, since it has one byte for it. The image is
        // taken as square, with this byte giving both sides.
        uint32_t size = file[entry] == 0 ? 256 : file[entry];
        uint32_t offset = u32(entry + 12);
        // The sum is done in 64 bits so that a huge offset cannot wrap round and pass. The 40
        // bytes are the bitmap header in front of the texels. An entry that fails is passed over,
        // and the file is refused only if no image is left.
        if (size == 256 || uint64_t(offset) + 40 + uint64_t(size) * size * 4 > file.size()) {
            continue;
        }
        gfx::ImageLevel image = gfx::MakeLevel(gfx::PixelFormat::Rgba8, size, size);
        const uint8_t* texels = file.data() + offset + 40;
        for (uint32_t y = 0; y < size; ++y) {
            for (uint32_t x = 0; x < size; ++x) {
                // The rows are stored bottom up and the channels as blue, green, red, alpha, so
                // row y is read from size - 1 - y and red and blue change places.
                const uint8_t* bgra = texels + (size_t(size - 1 - y) * size + x) * 4;
                uint8_t* rgba = &image.bytes[(size_t(y) * size + x) * 4];
                rgba[0] = bgra[2], rgba[1] = bgra[1], rgba[2] = bgra[0], rgba[3] = bgra[3];
            }
        }
        images.push_back(image);
    }
    if (images.empty()) {
        return false;
    }
    uint32_t width = 0, height = 0;
    for (const auto& image : images) {
        // Each image takes 8 extra columns, the last one too: sizes 16 and 32 give a strip of 24 +
        // 40 = 64 by 32. The copy below must step x by the same amount.
        width += image.width + 8;
        height = std::max(height, image.height);
    }
    out = gfx::MakeLevel(gfx::PixelFormat::Rgba8, width, height);
    uint32_t x = 0;
    for (const auto& image : images) {
        for (uint32_t row = 0; row < image.height; ++row) {
            std::copy_n(&image.bytes[size_t(row) * image.width * 4], image.width * 4,
                        &out.bytes[(size_t(row) * width + x) * 4]);
        }
        x += image.width + 8;
    }
    return true;
}

// Pastes an Rgba8 picture with its top left corner at (left, top), dropping what falls outside the
// sheet. What was on the sheet there is replaced, not blended: the picture is mixed with its own
// checkerboard of 8-pixel squares. A value of 200 with alpha 128 over the dark square of 40 gives
// 40 + 160 * 0.502, about 120.
void Place(gfx::ImageLevel& sheet, const gfx::ImageLevel& picture, uint32_t left, uint32_t top) {
    for (uint32_t y = 0; y < picture.height && top + y < sheet.height; ++y) {
        for (uint32_t x = 0; x < picture.width && left + x < sheet.width; ++x) {
            const uint8_t* src = &picture.bytes[(size_t(y) * picture.width + x) * 4];
            uint8_t* dst = &sheet.bytes[(size_t(top + y) * sheet.width + left + x) * 4];
            // Transparent parts show a checkerboard, so alpha is visible.
            uint8_t ground = ((x / 8 + y / 8) % 2) ? 70 : 40;
            float a = src[3] / 255.0f;
            for (int c = 0; c < 3; ++c) {
                dst[c] = static_cast<uint8_t>(std::lround(ground + (src[c] - ground) * a));
            }
            dst[3] = 255;
        }
    }
}

// A sheet of the given size on a dark ground.
gfx::ImageLevel DarkSheet(uint32_t width, uint32_t height) {
    gfx::ImageLevel sheet = gfx::MakeLevel(gfx::PixelFormat::Rgba8, width, height);
    for (size_t k = 0; k < sheet.bytes.size(); k += 4) {
        sheet.bytes[k] = 24, sheet.bytes[k + 1] = 26, sheet.bytes[k + 2] = 30,
        sheet.bytes[k + 3] = 255;
    }
    return sheet;
}

// An empty encoding counts as a failure. A stream that did not open needs no test of its own,
// because the write on it fails.
bool WriteSheet(const gfx::ImageLevel& sheet, const std::string& pngPath, std::string& error) {
    const std::vector<uint8_t> png = EncodePng(sheet);
    std::ofstream file(pngPath, std::ios::binary);
    if (png.empty() || !file.write(reinterpret_cast<const char*>(png.data()), png.size())) {
        error = "cannot write " + pngPath;
        return false;
    }
    return true;
}

}  // namespace

// Files are told apart by the end of their names, and whatever is neither .x nor .ico goes to the
// general image decoder. The sheet is written only after all the files have been read and decoded.
bool WriteContactSheet(const std::string& folder, const std::string& pngPath, std::string& error) {
    std::vector<Tile> tiles;
    for (const std::string& name : AssetFileNames()) {
        std::vector<uint8_t> bytes;
        if (!ReadFile(folder + "/" + name, bytes)) {
            error = "cannot read " + folder + "/" + name;
            return false;
        }
        if (name.size() > 2 && name.compare(name.size() - 2, 2, ".x") == 0) {
            XMesh mesh;
            if (ReadXFile(bytes.data(), bytes.size(), mesh) != XFileStatus::Ok) {
                error = name + " does not read back";
                return false;
            }
            tiles.push_back({name + " (" + std::to_string(mesh.indices.size() / 3) + " faces)",
                             RenderMesh(mesh, 256)});
            continue;
        }
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ico") == 0) {
            gfx::ImageLevel icons;
            if (!DecodeIconImages(bytes, icons)) {
                error = name + " does not read back";
                return false;
            }
            tiles.push_back({name, icons});
            continue;
        }
        gfx::Image image;
        gfx::ImageStatus status = gfx::DecodeImageFile(bytes.data(), bytes.size(), image);
        if (status != gfx::ImageStatus::Ok) {
            error = name + " does not read back: " + ParseStatusName(status);
            return false;
        }
        gfx::ImageLevel top = gfx::DecodeLevelToRgba(image.format, image.levels[0]);
        std::string label =
            name + " " + std::to_string(image.Width()) + "x" + std::to_string(image.Height());
        if (image.levels.size() > 1) {
            label += " " + std::to_string(image.levels.size()) + " mips";
        }
        bool map = top.width >= 1024;
        if (name == "planet_color.dds") {
            // Works on a copy, since top must keep its alpha for the second tile, which shows that
            // channel by itself.
            gfx::ImageLevel opaque = top;
            for (size_t k = 3; k < opaque.bytes.size(); k += 4) {
                opaque.bytes[k] = 255;
            }
            tiles.push_back({label, Fit(opaque, 512, 256)});
            tiles.push_back(
                {"planet_color.dds alpha (cloud weight)", Fit(AlphaAsGrey(top), 512, 256)});
            continue;
        }
        // Alpha is forced to opaque for all the remaining images but halo.dds, so their colours
        // are not hidden by the checkerboard. Only the halo shows its transparency.
        if (name != "halo.dds") {
            for (size_t k = 3; k < top.bytes.size(); k += 4) {
                top.bytes[k] = 255;
            }
        }
        tiles.push_back({label, map ? Fit(top, 512, 256) : Fit(top, 256, 256)});
    }

    const uint32_t sheetWidth = 2176, gap = 16, labelHeight = 22;
    std::vector<std::pair<uint32_t, uint32_t>> at;
    uint32_t x = gap, y = gap, rowHeight = 0;
    for (const Tile& tile : tiles) {
        // Starts a new row when the picture and its right margin would pass the sheet's edge. Maps
        // 512 wide stand at x = 16, 544, 1072 and 1600; the next would start at 2128 and wraps.
        if (x + tile.picture.width + gap > sheetWidth) {
            x = gap;
            y += rowHeight + labelHeight + gap;
            rowHeight = 0;
        }
        at.push_back({x, y});
        // Reserves at least 160 pixels for the label under a narrow picture, so a tile 32 wide
        // still moves x on by 176.
        x += std::max(tile.picture.width, 160u) + gap;
        rowHeight = std::max(rowHeight, tile.picture.height);
    }
    uint32_t sheetHeight = y + rowHeight + labelHeight + gap;
    gfx::ImageLevel sheet = DarkSheet(sheetWidth, sheetHeight);
    // If the font cannot be loaded, Draw does nothing and the sheet is still written, without
    // labels.
    const CaptionFont font;
    const uint8_t labelColor[3] = {210, 210, 210};
    for (size_t k = 0; k < tiles.size(); ++k) {
        Place(sheet, tiles[k].picture, at[k].first, at[k].second);
        font.Draw(sheet, tiles[k].label, 14.0f, float(at[k].first),
                  float(at[k].second + tiles[k].picture.height + 15), labelColor, false);
    }
    return WriteSheet(sheet, pngPath, error);
}

// The part of `level` `width` x `height` texels at (left, top), clamped to the picture.
gfx::ImageLevel Crop(const gfx::ImageLevel& level, uint32_t left, uint32_t top, uint32_t width,
                     uint32_t height) {
    // Moves the window back inside the picture before cutting its size, so a crop near the edge
    // keeps its full width: 512 texels from 1800 in a map 2048 wide start at 1536. Only a picture
    // smaller than the window gives a smaller result.
    left = std::min(left, level.width - std::min(width, level.width));
    top = std::min(top, level.height - std::min(height, level.height));
    width = std::min(width, level.width - left);
    height = std::min(height, level.height - top);
    gfx::ImageLevel out = gfx::MakeLevel(gfx::PixelFormat::Rgba8, width, height);
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(&level.bytes[(size_t{top + y} * level.width + left) * 4], size_t{width} * 4,
                    &out.bytes[size_t{y} * width * 4]);
    return out;
}

bool WriteComparisonSheet(const std::string& folder, const std::string& referencePng,
                          const std::string& statsText, const std::string& pngPath,
                          std::string& error) {
    std::vector<uint8_t> bytes;
    gfx::Image image;
    if (!ReadFile(folder + "/planet_color.dds", bytes) ||
        gfx::DecodeImageFile(bytes.data(), bytes.size(), image) != gfx::ImageStatus::Ok) {
        error = "cannot read " + folder + "/planet_color.dds";
        return false;
    }
    gfx::ImageLevel map = gfx::DecodeLevelToRgba(image.format, image.levels[0]);
    for (size_t k = 3; k < map.bytes.size(); k += 4)
        map.bytes[k] = 255;
    std::vector<uint8_t> png;
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = nullptr;
    // Asking for 4 channels makes stb_image return RGBA whatever the PNG holds, which the copy of
    // w * h * 4 bytes relies on. The buffer belongs to stb_image, so it is copied and then
    // released with stbi_image_free.
    if (ReadFile(referencePng, png))
        pixels =
            stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
    if (pixels == nullptr) {
        error = "cannot read " + referencePng;
        return false;
    }
    gfx::ImageLevel reference = gfx::MakeLevel(gfx::PixelFormat::Rgba8, w, h);
    std::copy(pixels, pixels + size_t(w) * h * 4, reference.bytes.begin());
    stbi_image_free(pixels);
    std::ifstream text(statsText);
    std::vector<std::string> lines;
    // The lines are read before the layout because their number sets the sheet's height. A missing
    // file and an empty one both end with no lines and are reported alike.
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    if (lines.empty()) {
        error = "cannot read " + statsText;
        return false;
    }

    const uint32_t gap = 16, labelHeight = 22, lineHeight = 17;
    const uint32_t width = 2 * 512 + 3 * gap;
    // Each band is 256 of picture, 22 of label and a gap, which puts the crops at 310 and the
    // table at 604. Ten lines of text then give a height of 604 + 170 + 16 = 790.
    const uint32_t cropTop = gap + 256 + labelHeight + gap;
    const uint32_t tableTop = cropTop + 256 + labelHeight + gap;
    const uint32_t height = tableTop + static_cast<uint32_t>(lines.size()) * lineHeight + gap;
    gfx::ImageLevel sheet = DarkSheet(width, height);
    const CaptionFont font;
    const CaptionFont mono("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    const uint8_t labelColor[3] = {210, 210, 210};
    Place(sheet, Fit(map, 512, 256), gap, gap);
    Place(sheet, Fit(reference, 512, 256), 2 * gap + 512, gap);
    font.Draw(sheet, "generated: planet_color.dds", 14.0f, float(gap), float(gap + 256 + 15),
              labelColor, false);
    font.Draw(sheet, "reference: a real gas giant (Cassini-based map)", 14.0f, float(2 * gap + 512),
              float(gap + 256 + 15), labelColor, false);
    // Two pieces of the map at full size, where a flat or faceted texture shows first: the
    // north equatorial belt's southern edge (its hot spots and plumes) and the busy mid-north.
    auto rowOf = [&](float latitudeDeg) {
        return static_cast<uint32_t>((90.0f - latitudeDeg) / 180.0f * float(map.height));
    };
    Place(sheet, Crop(map, map.width * 3 / 8, rowOf(9.0f) - 128, 512, 256), gap, cropTop);
    Place(sheet, Crop(map, map.width * 5 / 8, rowOf(50.0f) - 128, 512, 256), 2 * gap + 512,
          cropTop);
    font.Draw(sheet, "full size: the north equatorial belt's southern edge", 14.0f, float(gap),
              float(cropTop + 256 + 15), labelColor, false);
    font.Draw(sheet, "full size: 50 degrees north", 14.0f, float(2 * gap + 512),
              float(cropTop + 256 + 15), labelColor, false);
    // The report's columns: the statistic, then the figures, each at a fixed place.
    const float columns[] = {0.0f, 430.0f, 540.0f, 650.0f, 800.0f};
    for (size_t row = 0; row < lines.size(); ++row) {
        std::vector<std::string> cells;
        const std::string& line = lines[row];
        size_t at = 0;
        while (at < line.size()) {
            // Two or more spaces end a cell and a single space stays inside it, so "mean value
            // 1.5   2" gives "mean value", "1.5" and "2". Trailing spaces make the search below
            // return npos, which ends the loop.
            const size_t split = line.find("  ", at);
            const std::string cell =
                line.substr(at, split == std::string::npos ? std::string::npos : split - at);
            if (!cell.empty())
                cells.push_back(cell);
            if (split == std::string::npos)
                break;
            at = line.find_first_not_of(' ', split);
        }
        // Cells are placed by their order, not by where they stood in the line, so an empty cell
        // lets the later ones move left. Cells past the fifth are not drawn.
        for (size_t c = 0; c < cells.size() && c < std::size(columns); ++c)
            mono.Draw(sheet, cells[c], 13.0f, float(gap) + columns[c],
                      float(tableTop + row * lineHeight + 13), labelColor, false);
    }
    return WriteSheet(sheet, pngPath, error);
}

}  // namespace assets
