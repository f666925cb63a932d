/*
 * Measures and draws text with a TrueType font through stb_truetype, whose implementation is
 * compiled in here with static linkage. The constructor reads the whole font file and sets ok_;
 * without it Measure returns 0 and Draw leaves the picture untouched. Draw turns the pixel height
 * into a font scale and hands each pass, shadow then text, to BlendGlyphs, which rasterises and
 * blends one glyph at a time.
 */
#include "tools/assets/caption.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace assets {

namespace {

const stbtt_fontinfo* Info(const std::vector<uint8_t>& info) {
    return reinterpret_cast<const stbtt_fontinfo*>(info.data());
}

void BlendGlyphs(const stbtt_fontinfo* font, gfx::ImageLevel& rgba, const std::string& text,
                 float scale, float x, float y, const uint8_t color[3], float opacity) {
    float pen = x;
    // Each byte is taken as one code point from 0 to 255, so a two-byte UTF-8 sequence draws two
    // characters. The unsigned cast keeps bytes above 127 from turning negative where char is
    // signed.
    for (size_t k = 0; k < text.size(); ++k) {
        int glyph = static_cast<unsigned char>(text[k]);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(font, glyph, &advance, &bearing);
        int x0, y0, x1, y1;
        // Only the pen's fraction goes into rasterising; its whole part is added to the box's left
        // edge below. A pen at 10.25 gives shift 0.25 and left 10 + x0. The box and the bitmap
        // must get the same shift, or the coverage would not fit w by h.
        float shift = pen - std::floor(pen);
        stbtt_GetCodepointBitmapBoxSubpixel(font, glyph, scale, scale, shift, 0, &x0, &y0, &x1,
                                            &y1);
        int w = x1 - x0, h = y1 - y0;
        if (w > 0 && h > 0) {
            std::vector<uint8_t> coverage(size_t(w) * h);
            stbtt_MakeCodepointBitmapSubpixel(font, coverage.data(), w, h, w, scale, scale, shift,
                                              0, glyph);
            int left = static_cast<int>(std::floor(pen)) + x0;
            int top = static_cast<int>(std::lround(y)) + y0;
            for (int j = 0; j < h; ++j) {
                for (int i = 0; i < w; ++i) {
                    int px = left + i, py = top + j;
                    if (px < 0 || py < 0 || px >= int(rgba.width) || py >= int(rgba.height)) {
                        continue;
                    }
                    float a = coverage[size_t(j) * w + i] / 255.0f * opacity;
                    uint8_t* out = &rgba.bytes[(size_t(py) * rgba.width + px) * 4];
                    for (int c = 0; c < 3; ++c) {
                        out[c] =
                            static_cast<uint8_t>(std::lround(out[c] + (color[c] - out[c]) * a));
                    }
                    // Keeps the larger alpha, so text shows up on a transparent picture and never
                    // thins an opaque one.
                    out[3] = std::max(out[3], static_cast<uint8_t>(std::lround(a * 255)));
                }
            }
        }
        pen += advance * scale;
        if (k + 1 < text.size()) {
            pen += scale * stbtt_GetCodepointKernAdvance(font, glyph,
                                                         static_cast<unsigned char>(text[k + 1]));
        }
    }
}

}  // namespace

CaptionFont::CaptionFont(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return;
    }
    data_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    info_.resize(sizeof(stbtt_fontinfo));
    auto* info = reinterpret_cast<stbtt_fontinfo*>(info_.data());
    // The font info keeps a pointer into data_, so data_ must be filled first and not resized
    // afterwards.
    ok_ = !data_.empty() && stbtt_InitFont(info, data_.data(), 0) != 0;
}

float CaptionFont::Measure(const std::string& text, float pixelHeight) const {
    if (!ok_) {
        return 0.0f;
    }
    const stbtt_fontinfo* font = Info(info_);
    float scale = stbtt_ScaleForPixelHeight(font, pixelHeight);
    float width = 0.0f;
    for (size_t k = 0; k < text.size(); ++k) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(font, static_cast<unsigned char>(text[k]), &advance, &bearing);
        width += advance * scale;
    }
    return width;
}

void CaptionFont::Draw(gfx::ImageLevel& rgba, const std::string& text, float pixelHeight, float x,
                       float y, const uint8_t color[3], bool shadow) const {
    if (!ok_) {
        return;
    }
    const stbtt_fontinfo* font = Info(info_);
    float scale = stbtt_ScaleForPixelHeight(font, pixelHeight);
    if (shadow) {
        const uint8_t black[3] = {0, 0, 0};
        // At least one pixel: height 14 gives 1, height 36 gives 2. The shadow goes down first so
        // that the text covers it.
        float offset = std::max(1.0f, pixelHeight / 18.0f);
        BlendGlyphs(font, rgba, text, scale, x + offset, y + offset, black, 0.6f);
    }
    BlendGlyphs(font, rgba, text, scale, x, y, color, 1.0f);
}

}  // namespace assets
