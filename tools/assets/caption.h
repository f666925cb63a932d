// Text drawn into generated pictures (the splash caption, the contact sheet's labels) with a
// TrueType font read through stb_truetype.
//
// The font is DejaVu Sans from Debian's fonts-dejavu-core package at kCaptionFontPath. Glyphs are
// rasterised with coverage anti-aliasing at `pixelHeight` pixels (ascent to descent) and blended
// over the picture in the given colour, with an optional soft dark shadow for legibility on busy
// backgrounds. Pure apart from reading the font file; deterministic.
//
// Lifecycle: load a CaptionFont once (ok() says whether the file was read), draw any number of
// strings, from one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/image.h"

namespace assets {

constexpr const char* kCaptionFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class CaptionFont {
  public:
    explicit CaptionFont(const std::string& path = kCaptionFontPath);
    bool ok() const { return ok_; }

    // Width in pixels of `text` at `pixelHeight`.
    float Measure(const std::string& text, float pixelHeight) const;

    // Draws `text` with its baseline at y and its left edge at x into an Rgba8 level.
    void Draw(gfx::ImageLevel& rgba, const std::string& text, float pixelHeight, float x, float y,
              const uint8_t color[3], bool shadow) const;

  private:
    std::vector<uint8_t> data_;
    std::vector<uint8_t> info_;  // stbtt_fontinfo, kept opaque here
    bool ok_ = false;
};

}  // namespace assets
