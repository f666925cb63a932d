/*
 * Shrinks an sRGB map to a fixed 512 x 256 grid of CIELAB texels and derives all its figures from
 * that grid. MeasurePlanet works in passes: the grid itself, chroma and gradients, the profile of
 * row-mean lightness, then the band runs and the variation along rows, which both reuse that
 * profile. The helpers above it convert colour, give a row's latitude and blur, reflecting at the
 * poles and wrapping in longitude. Rows are not weighted by the area they cover on the sphere, and
 * nothing is kept between calls.
 */
#include "tools/assets/planet_stats.h"

#include <algorithm>
#include <cmath>

namespace assets {

namespace {

// The blurs, differences and latitude cuts below count in texels of this grid, where one row is
// 180 / 256 = 0.703 degrees, so another size would change what the figures mean.
constexpr uint32_t kWidth = 512, kHeight = 256;
constexpr double kPi = 3.14159265358979323846;

// Decodes an sRGB channel in 0..1 to linear light, which the matrix in ToLab needs; 0.5 becomes
// about 0.214.
double Linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Near zero the cube root gets infinitely steep, so a line that meets it in value and slope takes
// over. At t = 0 it gives 4/29, which makes black come out as L* = 116 * 4/29 - 16 = 0.
double LabF(double t) {
    return t > std::pow(6.0 / 29.0, 3) ? std::cbrt(t)
                                       : t / (3 * std::pow(6.0 / 29.0, 2)) + 4.0 / 29;
}

struct Lab {
    double l, a, b;
};

// Takes channels in 0..1. Each matrix row sums to the white point it is divided by, so r = g = b =
// 1 gives x = y = z = 1, that is L* = 100 with a* and b* at 0 up to rounding.
Lab ToLab(double r, double g, double b) {
    r = Linear(r), g = Linear(g), b = Linear(b);
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = LabF(x), fy = LabF(y), fz = LabF(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Latitude of the row's centre, north positive: row 0 lies at 89.65 degrees. No centre falls
// exactly on 60; rows 43 to 212 are inside that limit.
double LatitudeOfRow(uint32_t j) {
    return 90.0 - (j + 0.5) * 180.0 / kHeight;
}

// Cut off at three sigma and divided by its own sum, so that blurring a constant field leaves it
// unchanged. Sigma 1 gives r = 3 and seven weights.
std::vector<double> GaussianKernel(double sigma) {
    const int r = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<double> kernel(2 * r + 1);
    double sum = 0;
    for (int k = -r; k <= r; ++k)
        sum += kernel[k + r] = std::exp(-0.5 * (k / sigma) * (k / sigma));
    for (double& w : kernel)
        w /= sum;
    return kernel;
}

// Index `s` of a column of n values reflected at both ends.
int Reflect(int s, int n) {
    // The mirror lies on the outer edge of the end value, so that value is repeated: -1 maps to 0,
    // -2 to 1, and n to n - 1.
    if (s < 0)
        s = -s - 1;
    if (s >= n)
        s = 2 * n - s - 1;
    // One reflection is enough up to n values past an end; the clamp keeps the index valid beyond
    // that.
    return std::clamp(s, 0, n - 1);
}

// A Gaussian blur of a column of values, reflecting at both ends.
std::vector<double> BlurColumn(const std::vector<double>& in, double sigma) {
    const std::vector<double> kernel = GaussianKernel(sigma);
    const int r = static_cast<int>(kernel.size() / 2);
    const int n = static_cast<int>(in.size());
    std::vector<double> out(n, 0.0);
    for (int j = 0; j < n; ++j)
        for (int k = -r; k <= r; ++k)
            out[j] += kernel[k + r] * in[Reflect(j + k, n)];
    return out;
}

// A Gaussian blur of a kWidth x kHeight field: wrapping along rows (longitude), reflecting at
// the poles.
std::vector<double> BlurField(const std::vector<double>& in, double sigma) {
    const std::vector<double> kernel = GaussianKernel(sigma);
    const int r = static_cast<int>(kernel.size() / 2);
    const int w = static_cast<int>(kWidth), h = static_cast<int>(kHeight);
    // Two one-dimensional passes through a buffer equal the full two-dimensional Gaussian at far
    // fewer reads: 14 instead of 49 per texel for r = 3.
    std::vector<double> rows(in.size(), 0.0), out(in.size(), 0.0);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            for (int k = -r; k <= r; ++k)
                rows[size_t(j) * w + i] += kernel[k + r] * in[size_t(j) * w + (i + k + w) % w];
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            for (int k = -r; k <= r; ++k)
                out[size_t(j) * w + i] += kernel[k + r] * rows[size_t(Reflect(j + k, h)) * w + i];
    return out;
}

// Standard deviation of the values of `field` in the rows whose latitude passes `keep`.
template <typename Keep>
double RowsStd(const std::vector<double>& field, Keep keep) {
    // `keep` is given the absolute latitude, so both hemispheres are pooled. It must accept at
    // least one row, since the count is the divisor.
    double sum = 0, squares = 0;
    size_t count = 0;
    for (uint32_t j = 0; j < kHeight; ++j) {
        if (!keep(std::fabs(LatitudeOfRow(j))))
            continue;
        for (uint32_t i = 0; i < kWidth; ++i) {
            const double v = field[size_t{j} * kWidth + i];
            sum += v, squares += v * v, ++count;
        }
    }
    const double mean = sum / static_cast<double>(count);
    // For a nearly flat field rounding can bring the variance just below zero, and its root would
    // be NaN.
    return std::sqrt(std::max(0.0, squares / static_cast<double>(count) - mean * mean));
}

}  // namespace

PlanetStats MeasurePlanet(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height) {
    // Box-average to 512 x 256 in 8-bit sRGB, then CIELAB.
    const uint32_t bx = width / kWidth, by = height / kHeight;
    std::vector<Lab> lab(size_t{kWidth} * kHeight);
    // Each grid texel averages one block of bx x by input texels, 4 x 4 for a 2048 x 1024 map. The
    // input must be at least the grid's size, or the blocks are empty and n is zero.
    for (uint32_t j = 0; j < kHeight; ++j) {
        for (uint32_t i = 0; i < kWidth; ++i) {
            double sum[3] = {0, 0, 0};
            for (uint32_t y = 0; y < by; ++y)
                for (uint32_t x = 0; x < bx; ++x)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += rgb[((size_t{j} * by + y) * width + i * bx + x) * 3 + c];
            // Rounded back to 8 bits, as a picture resized with a box filter is.
            const double n = static_cast<double>(bx) * by;
            lab[size_t{j} * kWidth + i] =
                ToLab(std::round(sum[0] / n) / 255.0, std::round(sum[1] / n) / 255.0,
                      std::round(sum[2] / n) / 255.0);
        }
    }
    PlanetStats stats;

    // Chroma and the fine gradients over the band within 60 degrees.
    double chroma = 0, north = 0, east = 0;
    size_t count = 0;
    for (uint32_t j = 0; j < kHeight; ++j) {
        const double lat = LatitudeOfRow(j);
        if (std::fabs(lat) > 60.0)
            continue;
        const double coslat = std::cos(lat * kPi / 180.0);
        for (uint32_t i = 0; i < kWidth; ++i) {
            const Lab& c = lab[size_t{j} * kWidth + i];
            chroma += std::hypot(c.a, c.b);
            ++count;
            // A row's texels are narrower by cos(latitude), so the same L* step is a steeper
            // slope: at 60 degrees it counts double.
            const double gx = (lab[size_t{j} * kWidth + (i + 1) % kWidth].l -
                               lab[size_t{j} * kWidth + (i + kWidth - 1) % kWidth].l) /
                              2.0 / coslat;
            const double gy =
                j == 0 || j + 1 == kHeight
                    ? 0.0
                    : (lab[size_t{j - 1} * kWidth + i].l - lab[size_t{j + 1} * kWidth + i].l) / 2.0;
            east += gx * gx;
            north += gy * gy;
        }
    }
    stats.meanChroma = chroma / static_cast<double>(count);
    // A map without east-west gradients reports 0 rather than dividing by zero.
    stats.fineGradientRatio = east > 0 ? north / east : 0.0;

    // Bands: the L* profile over latitude smoothed over 0.7 degrees, against itself smoothed over
    // 8; runs of one sign are bands, the two cut off at +-60 degrees dropped.
    std::vector<double> profile(kHeight, 0.0);
    for (uint32_t j = 0; j < kHeight; ++j) {
        for (uint32_t i = 0; i < kWidth; ++i)
            profile[j] += lab[size_t{j} * kWidth + i].l;
        profile[j] /= kWidth;
    }
    // Sigmas are converted from degrees to rows: 0.7 degrees is about 1 row, 8 degrees about 11.4.
    const std::vector<double> fine = BlurColumn(profile, 0.7 * kHeight / 180.0);
    const std::vector<double> broad = BlurColumn(profile, 8.0 * kHeight / 180.0);
    std::vector<double> amplitudes;
    double amplitude = 0;
    int sign = 0;
    bool first = true;
    for (uint32_t j = 0; j < kHeight; ++j) {
        if (std::fabs(LatitudeOfRow(j)) > 60.0)
            continue;
        const double dev = fine[j] - broad[j];
        const int s = dev > 0 ? 1 : -1;
        // A change of sign closes a run and stores its peak deviation. The first run closed is
        // skipped because it was cut off at the limit, and the last is never closed, so signs + +
        // - - - + store only the middle run.
        if (sign != 0 && s != sign) {
            if (!first)
                amplitudes.push_back(amplitude);
            first = false;
            amplitude = 0;
        }
        sign = s;
        amplitude = std::max(amplitude, std::fabs(dev));
    }
    for (double a : amplitudes)
        stats.strongBands += a >= 2.0;

    // Along-band variation by latitude, the grain finer than a texel or two, the hoods' colour.
    std::vector<double> lightness(lab.size()), eddy(lab.size());
    double polarA = 0;
    size_t polarCount = 0;
    for (uint32_t j = 0; j < kHeight; ++j) {
        const bool polar = std::fabs(LatitudeOfRow(j)) > 60.0;
        for (uint32_t i = 0; i < kWidth; ++i) {
            const size_t k = size_t{j} * kWidth + i;
            lightness[k] = lab[k].l;
            // Without the row's mean the belts and zones drop out, leaving only what varies along
            // a latitude.
            eddy[k] = lab[k].l - profile[j];
            if (polar)
                polarA += lab[k].a, ++polarCount;
        }
    }
    stats.highLatitudeEddyRatio = RowsStd(eddy, [](double lat) { return lat >= 40 && lat <= 70; }) /
                                  RowsStd(eddy, [](double lat) { return lat < 30; });
    const std::vector<double> smooth = BlurField(lightness, 1.0);
    // Subtracting the blurred copy leaves only detail about a texel in size.
    for (size_t k = 0; k < lightness.size(); ++k)
        lightness[k] -= smooth[k];
    stats.fineGrain = RowsStd(lightness, [](double lat) { return lat <= 60; });
    stats.polarA = polarA / static_cast<double>(polarCount);
    return stats;
}

}  // namespace assets
