#include "tools/assets/palette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace assets {

namespace {

using Rgb = std::array<uint8_t, 3>;

struct Box {
    size_t first, end;  // range in the sorted pixel list
    int axis;
    int spread;
};

Box Measure(const std::vector<Rgb>& pixels, size_t first, size_t end) {
    Rgb lo{255, 255, 255}, hi{0, 0, 0};
    for (size_t k = first; k < end; ++k) {
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], pixels[k][c]);
            hi[c] = std::max(hi[c], pixels[k][c]);
        }
    }
    Box box{first, end, 0, -1};
    for (int c = 0; c < 3; ++c) {
        if (hi[c] - lo[c] > box.spread) {
            box.spread = hi[c] - lo[c];
            box.axis = c;
        }
    }
    return box;
}

int Distance2(const Rgb& a, const std::array<float, 3>& b) {
    float d = 0.0f;
    for (int c = 0; c < 3; ++c) {
        float e = a[c] - b[c];
        d += e * e;
    }
    return static_cast<int>(d);
}

size_t Nearest(const Rgb& color, const std::vector<std::array<float, 3>>& palette) {
    size_t best = 0;
    int bestDistance = Distance2(color, palette[0]);
    for (size_t k = 1; k < palette.size(); ++k) {
        int d = Distance2(color, palette[k]);
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

// The colour of every pixel; alpha is dropped.
std::vector<Rgb> PixelColours(const gfx::ImageLevel& rgba) {
    size_t count = size_t{rgba.width} * rgba.height;
    std::vector<Rgb> pixels(count);
    for (size_t k = 0; k < count; ++k) {
        pixels[k] = {rgba.bytes[k * 4], rgba.bytes[k * 4 + 1], rgba.bytes[k * 4 + 2]};
    }
    return pixels;
}

// A picture of 256 colours or fewer keeps them exactly, in colour order. False when it has more,
// found as soon as the 257th turns up.
bool KeepExactColours(const std::vector<Rgb>& pixels, gfx::PalettedPicture& picture) {
    std::map<Rgb, uint8_t> exact;
    for (const Rgb& p : pixels) {
        if (exact.size() > 256) {
            break;
        }
        exact.emplace(p, 0);
    }
    if (exact.size() > 256) {
        return false;
    }
    uint8_t index = 0;
    for (auto& entry : exact) {
        entry.second = index++;
        picture.palette.push_back(entry.first);
    }
    for (size_t k = 0; k < pixels.size(); ++k) {
        picture.indices[k] = exact[pixels[k]];
    }
    return true;
}

// Median cut, as palette.h describes it, stopping early when no box can be split. The boxes are
// ranges of `sorted`, which is sorted here and reordered within each box as it is split.
std::vector<Box> MedianCut(std::vector<Rgb>& sorted) {
    std::sort(sorted.begin(), sorted.end());
    std::vector<Box> boxes = {Measure(sorted, 0, sorted.size())};
    while (boxes.size() < 256) {
        size_t pick = boxes.size();
        double best = 0.0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            double score = boxes[b].spread * std::sqrt(double(boxes[b].end - boxes[b].first));
            if (boxes[b].spread > 0 && score > best) {
                best = score;
                pick = b;
            }
        }
        if (pick == boxes.size()) {
            break;
        }
        Box box = boxes[pick];
        int axis = box.axis;
        std::sort(sorted.begin() + box.first, sorted.begin() + box.end,
                  [axis](const Rgb& a, const Rgb& b) {
                      return a[axis] != b[axis] ? a[axis] < b[axis] : a < b;
                  });
        size_t middle = box.first + (box.end - box.first) / 2;
        // Keep equal values on one side so both halves are non-empty and distinct.
        while (middle > box.first + 1 && sorted[middle][axis] == sorted[middle - 1][axis]) {
            --middle;
        }
        boxes[pick] = Measure(sorted, box.first, middle);
        boxes.push_back(Measure(sorted, middle, box.end));
    }
    return boxes;
}

// The mean colour of each box: the palette before refinement.
std::vector<std::array<float, 3>> BoxMeans(const std::vector<Rgb>& sorted,
                                           const std::vector<Box>& boxes) {
    std::vector<std::array<float, 3>> palette;
    for (const Box& box : boxes) {
        double sum[3] = {0, 0, 0};
        for (size_t k = box.first; k < box.end; ++k) {
            for (int c = 0; c < 3; ++c) {
                sum[c] += sorted[k][c];
            }
        }
        double n = double(box.end - box.first);
        palette.push_back({float(sum[0] / n), float(sum[1] / n), float(sum[2] / n)});
    }
    return palette;
}

// k-means refinement on the distinct colours, weighted by how often they occur: each palette
// colour moves to the mean of the colours nearest to it. An entry nothing is nearest to stays.
void Refine(std::vector<std::array<float, 3>>& palette, const std::map<Rgb, uint32_t>& histogram) {
    for (int round = 0; round < 4; ++round) {
        std::vector<std::array<double, 4>> sums(palette.size(), {0, 0, 0, 0});
        for (const auto& entry : histogram) {
            size_t k = Nearest(entry.first, palette);
            for (int c = 0; c < 3; ++c) {
                sums[k][c] += double(entry.first[c]) * entry.second;
            }
            sums[k][3] += entry.second;
        }
        for (size_t k = 0; k < palette.size(); ++k) {
            if (sums[k][3] > 0) {
                for (int c = 0; c < 3; ++c) {
                    palette[k][c] = float(sums[k][c] / sums[k][3]);
                }
            }
        }
    }
}

// Rounds the palette to bytes, then gives every pixel the entry nearest to its colour. Nearness
// is measured to the rounded entries, the colours the file will show; each distinct colour is
// looked up once.
void MapToPalette(const std::vector<std::array<float, 3>>& palette,
                  const std::map<Rgb, uint32_t>& histogram, const std::vector<Rgb>& pixels,
                  gfx::PalettedPicture& picture) {
    for (const auto& entry : palette) {
        picture.palette.push_back({static_cast<uint8_t>(std::lround(entry[0])),
                                   static_cast<uint8_t>(std::lround(entry[1])),
                                   static_cast<uint8_t>(std::lround(entry[2]))});
    }
    std::vector<std::array<float, 3>> rounded;
    for (const Rgb& c : picture.palette) {
        rounded.push_back({float(c[0]), float(c[1]), float(c[2])});
    }
    std::map<Rgb, uint8_t> lookup;
    for (const auto& entry : histogram) {
        lookup[entry.first] = static_cast<uint8_t>(Nearest(entry.first, rounded));
    }
    for (size_t k = 0; k < pixels.size(); ++k) {
        picture.indices[k] = lookup[pixels[k]];
    }
}

}  // namespace

gfx::PalettedPicture QuantizeToPalette(const gfx::ImageLevel& rgba) {
    gfx::PalettedPicture picture;
    picture.width = rgba.width;
    picture.height = rgba.height;
    const std::vector<Rgb> pixels = PixelColours(rgba);
    picture.indices.resize(pixels.size());
    if (KeepExactColours(pixels, picture)) {
        return picture;
    }

    std::vector<Rgb> sorted = pixels;
    const std::vector<Box> boxes = MedianCut(sorted);
    std::vector<std::array<float, 3>> palette = BoxMeans(sorted, boxes);
    // The distinct colours and how often each occurs: refinement weighs by it, and the mapping
    // looks each colour up once.
    std::map<Rgb, uint32_t> histogram;
    for (const Rgb& p : pixels) {
        ++histogram[p];
    }
    Refine(palette, histogram);
    MapToPalette(palette, histogram, pixels, picture);
    return picture;
}

}  // namespace assets
