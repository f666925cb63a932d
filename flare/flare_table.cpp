/*
 * Turns the designed flare rows, with colours on a 0..255 scale and a brightness factor, into the
 * table of colour fractions that the flare renderer reads. BuildFlareTable passes each row through
 * MakeElement, which copies the geometry and picks the green formula by the row's rule. The table
 * and its count are globals that stay zero until that call, so a draw loop bounded by the count
 * does nothing before it.
 */
#include "flare/flare_table.h"

#include <cmath>

FlareElement flareTable[kFlareTableSize];
int flareElementCount = 0;

namespace {

// The rule affects green alone; red and blue use the plain formula under both values.
enum ColourRule {
    kPlain,       // each component is C * k / 255
    kGreenBoost,  // green raised by up to 65 % toward the centre of the view
};

// One row as the flare was designed: colour on a 0..255 scale with a brightness factor k.
struct FlareRow {
    // The rows below are filled in by position, so the order of these fields must match the
    // columns. Position comes before size here, while FlareElement has them the other way round.
    int32_t slot;
    float position;
    float size;
    float red;
    float green;
    float blue;
    float brightness;
    ColourRule rule;
};

// slot, position, size, R, G, B, k, rule
constexpr FlareRow kRows[kFlareTableSize] = {
    {1, 0.889f, 0.03f, 212.0f, 212.0f, 50.0f, 0.7f, kPlain},        // 0
    {1, 0.828f, 0.015f, 7.0f, 7.0f, 42.0f, 0.7f, kPlain},           // 1
    {2, 0.793f, 0.015f, 46.0f, 46.0f, 74.0f, 0.7f, kPlain},         // 2
    {1, 0.608f, 0.03f, 27.0f, 27.0f, 44.0f, 0.7f, kPlain},          // 3
    {2, 0.311f, 0.015f, 91.0f, 91.0f, 56.0f, 0.7f, kPlain},         // 4
    {2, 0.233f, 0.015f, 194.0f, 194.0f, 34.0f, 0.7f, kPlain},       // 5
    {1, 0.171f, 0.03f, 162.0f, 162.0f, 29.0f, 0.7f, kPlain},        // 6
    {2, 0.149f, 0.01f, 11.0f, 11.0f, 65.0f, 0.7f, kPlain},          // 7
    {1, 0.063f, 0.03f, 83.0f, 83.0f, 51.0f, 0.7f, kPlain},          // 8
    {1, -0.265f, 0.03f, 11.0f, 11.0f, 67.0f, 0.7f, kPlain},         // 9
    {1, -0.278f, 0.01f, 68.0f, 68.0f, 42.0f, 0.7f, kPlain},         // 10
    {1, -0.41f, 0.02f, 194.0f, 194.0f, 34.0f, 0.7f, kPlain},        // 11
    {2, -0.6f, 0.02f, 91.0f, 91.0f, 56.0f, 0.7f, kPlain},           // 12
    {1, -0.623f, 0.01f, 105.0f, 105.0f, 19.0f, 0.7f, kPlain},       // 13
    {2, -0.742f, 0.014f, 91.0f, 91.0f, 56.0f, 0.7f, kPlain},        // 14
    {2, -0.81f, 0.014f, 11.0f, 11.0f, 67.0f, 0.7f, kPlain},         // 15
    {1, -0.921f, 0.01f, 11.0f, 11.0f, 67.0f, 0.7f, kPlain},         // 16
    {2, -0.933f, 0.017f, 11.0f, 11.0f, 67.0f, 0.7f, kPlain},        // 17
    {1, -0.961f, 0.013f, 144.0f, 144.0f, 79.0f, 0.7f, kPlain},      // 18
    {1, -1.049f, 0.013f, 144.0f, 144.0f, 79.0f, 0.7f, kPlain},      // 19
    {1, -1.2f, 0.013f, 144.0f, 144.0f, 79.0f, 0.7f, kPlain},        // 20
    {1, -1.449f, 0.013f, 144.0f, 144.0f, 79.0f, 0.7f, kPlain},      // 21
    {2, -1.6f, 0.02f, 91.0f, 91.0f, 56.0f, 0.7f, kPlain},           // 22
    {1, -1.949f, 0.016f, 144.0f, 144.0f, 79.0f, 0.7f, kPlain},      // 23
    {1, -2.249f, 0.013f, 144.0f, 144.0f, 79.0f, 0.7f, kPlain},      // 24
    {4, 0.191f, 0.13f, 18.0f, 39.1f, 53.0f, 0.8f, kGreenBoost},     // 25
    {5, 0.232f, 0.208f, 9.0f, 18.7f, 28.0f, 1.0f, kGreenBoost},     // 26
    {4, 0.25f, 0.115f, 9.0f, 18.7f, 28.0f, 1.0f, kGreenBoost},      // 27
    {4, 0.351f, 0.102f, 18.0f, 39.1f, 53.0f, 0.8f, kGreenBoost},    // 28
    {5, 0.392f, 0.066f, 9.0f, 18.7f, 28.0f, 0.8f, kGreenBoost},     // 29
    {4, 0.41f, 0.12f, 9.0f, 18.7f, 28.0f, 0.8f, kGreenBoost},       // 30
    {5, 0.538f, 0.23f, 5.0f, 11.9f, 18.0f, 1.0f, kGreenBoost},      // 31
    {4, 0.551f, 0.1f, 9.0f, 23.8f, 35.0f, 1.0f, kGreenBoost},       // 32
    {4, 0.622f, 0.11f, 9.0f, 23.8f, 35.0f, 1.0f, kGreenBoost},      // 33
    {5, 0.634f, 0.26f, 4.0f, 8.5f, 16.0f, 1.0f, kGreenBoost},       // 34
    {4, 0.672f, 0.09f, 4.0f, 8.5f, 16.0f, 1.0f, kGreenBoost},       // 35
    {4, -0.0764f, 0.161f, 18.0f, 39.1f, 53.0f, 0.7f, kGreenBoost},  // 36
    {5, -0.0928f, 0.2912f, 9.0f, 18.7f, 28.0f, 0.9f, kGreenBoost},  // 37
    {4, -0.1f, 0.182f, 9.0f, 18.7f, 28.0f, 0.9f, kGreenBoost},      // 38
    {4, -0.2646f, 0.18f, 18.0f, 39.1f, 53.0f, 0.7f, kGreenBoost},   // 39
    {5, -0.2892f, 0.099f, 9.0f, 18.7f, 28.0f, 0.7f, kGreenBoost},   // 40
    {4, -0.3f, 0.153f, 9.0f, 18.7f, 28.0f, 0.7f, kGreenBoost},      // 41
    {5, -0.3228f, 0.442f, 5.0f, 11.9f, 18.0f, 0.8f, kGreenBoost},   // 42
    {4, -0.3306f, 0.187f, 9.0f, 23.8f, 35.0f, 0.8f, kGreenBoost},   // 43
    {4, -0.3732f, 0.17f, 9.0f, 23.8f, 35.0f, 0.8f, kGreenBoost},    // 44
    {5, -0.3804f, 0.476f, 4.0f, 8.5f, 16.0f, 0.8f, kGreenBoost},    // 45
    {4, -0.4032f, 0.204f, 4.0f, 8.5f, 16.0f, 0.8f, kGreenBoost},    // 46
    {4, -0.7569f, 0.23f, 18.0f, 39.1f, 53.0f, 0.7f, kGreenBoost},   // 47
    {4, -0.8388f, 0.936f, 18.0f, 39.1f, 53.0f, 1.2f, kGreenBoost},  // 48
    {4, -0.891f, 0.26f, 9.0f, 18.7f, 28.0f, 0.9f, kGreenBoost},     // 49
    {4, 1.32f, 0.091f, 18.0f, 39.1f, 53.0f, 1.0f, kGreenBoost},     // 50
    {5, 1.4f, 0.1248f, 18.0f, 39.1f, 53.0f, 1.0f, kGreenBoost},     // 51
};

// The product and quotient are worked out in double and narrowed once at the end. The renderer
// later truncates fraction * 255, so a different rounding here can move a colour byte by one. Row
// 0 red: 212 * 0.7 / 255 = 0.58196, which becomes byte 148.
float Fraction(float component, float brightness) {
    return static_cast<float>(static_cast<double>(component) * brightness / 255);
}

// The boost fades linearly from 1.65 at the view centre to 1 at |position| = 1 and beyond.
float BoostedGreen(const FlareRow& row) {
    // The absolute value treats both sides of the centre alike. Without the cap at 1, row 50 at
    // position 1.32 would get a factor of 1.65 - 0.858 = 0.792 and come out dimmer than its plain
    // green.
    const double reach = std::fmin(std::fabs(static_cast<double>(row.position)), 1.0);
    const float fade = static_cast<float>(static_cast<double>(0.65f) * reach);
    // Row 25 at 0.191: the fade is 0.65 * 0.191 = 0.12415, the factor 1.52585, and the green 39.1
    // * 1.52585 * 0.8 / 255 = 0.18717.
    return static_cast<float>(static_cast<double>(row.green) * (1.65 - fade) * row.brightness /
                              255);
}

// Fields are assigned by name because the two structs order them differently; a positional
// initialiser copied from the row would swap size and position.
FlareElement MakeElement(const FlareRow& row) {
    FlareElement element;
    element.slot = row.slot;
    element.size = row.size;
    element.position = row.position;
    element.red = Fraction(row.red, row.brightness);
    element.green =
        row.rule == kGreenBoost ? BoostedGreen(row) : Fraction(row.green, row.brightness);
    element.blue = Fraction(row.blue, row.brightness);
    return element;
}

}  // namespace

void BuildFlareTable() {
    for (int i = 0; i < kFlareTableSize; ++i) {
        // Row i always lands at index i, and the tests look rows up by that number. The array size
        // is fixed, so a row removed from kRows without lowering kFlareTableSize would still
        // compile and leave a zeroed element at the end.
        flareTable[i] = MakeElement(kRows[i]);
    }
    // Set after the loop, so the count covers only rows already written.
    flareElementCount = kFlareTableSize;
}
