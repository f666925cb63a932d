#include "tools/music/loudness.h"

#include <cmath>
#include <vector>

namespace music {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The analogue prototype of each stage, as published with the recommendation's filter
// coefficients, mapped to the wanted rate by the bilinear transform with prewarping.
constexpr double kShelfFrequency = 1681.974450955533;
constexpr double kShelfGainDb = 3.999843853973347;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kHighPassFrequency = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;

struct FilterState {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Run(const Biquad& f, double x) {
        double y = f.b0 * x + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

double BlockLoudness(double meanSquare) {
    return -0.691 + 10.0 * std::log10(meanSquare);
}

}  // namespace

Biquad KWeightingShelf(double sampleRate) {
    double k = std::tan(kPi * kShelfFrequency / sampleRate);
    double vh = std::pow(10.0, kShelfGainDb / 20.0);
    double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / kShelfQ + k * k;
    return {(vh + vb * k / kShelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0,
            (vh - vb * k / kShelfQ + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
            (1.0 - k / kShelfQ + k * k) / a0};
}

Biquad KWeightingHighPass(double sampleRate) {
    double k = std::tan(kPi * kHighPassFrequency / sampleRate);
    double a0 = 1.0 + k / kHighPassQ + k * k;
    // The recommendation's high-pass keeps a numerator of 1, -2, 1 (unit gain at high
    // frequencies is then only approximate, as in its published 48 kHz coefficients).
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / kHighPassQ + k * k) / a0};
}

double IntegratedLoudness(const int16_t* samples, size_t frames, double sampleRate) {
    const Biquad shelf = KWeightingShelf(sampleRate);
    const Biquad highPass = KWeightingHighPass(sampleRate);
    // Mean square of the weighted signal per 100 ms step (both channels summed); a block is
    // four consecutive steps.
    const size_t step = static_cast<size_t>(std::lround(sampleRate * 0.1));
    std::vector<double> steps;
    FilterState state[2][2];
    double sum = 0.0;
    size_t inStep = 0;
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            double x = samples[2 * i + c] / 32768.0;
            double y = state[c][1].Run(highPass, state[c][0].Run(shelf, x));
            sum += y * y;
        }
        if (++inStep == step) {
            steps.push_back(sum / double(step));
            sum = 0.0;
            inStep = 0;
        }
    }
    std::vector<double> blocks;
    for (size_t i = 0; i + 4 <= steps.size(); ++i) {
        blocks.push_back((steps[i] + steps[i + 1] + steps[i + 2] + steps[i + 3]) / 4.0);
    }
    auto gatedMean = [&](double threshold, double* mean) {
        double total = 0.0;
        size_t count = 0;
        for (double z : blocks) {
            if (z > 0.0 && BlockLoudness(z) > threshold) {
                total += z;
                ++count;
            }
        }
        if (count == 0) {
            return false;
        }
        *mean = total / double(count);
        return true;
    };
    double absoluteMean = 0.0;
    if (!gatedMean(-70.0, &absoluteMean)) {
        return -200.0;
    }
    double relativeMean = 0.0;
    if (!gatedMean(BlockLoudness(absoluteMean) - 10.0, &relativeMean)) {
        return -200.0;
    }
    return BlockLoudness(relativeMean);
}

}  // namespace music
