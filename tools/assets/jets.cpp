#include "tools/assets/jets.h"

#include <cmath>

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

const std::vector<JetExtreme>& JupiterJets() {
    // Peak speeds of the prograde jets and the major retrograde ones from the spacecraft wind
    // profiles (Voyager, HST, Cassini; planetographic latitudes), rounded. The great jets of the
    // tropics are measured well; the weak, broad jets of the high latitudes less so, and those
    // are spaced as the measured domains are.
    static const std::vector<JetExtreme> jets =
        {
            {-71.0f, 15.0f},  {-69.0f, 0.0f},   {-66.5f, 40.0f}, {-62.0f, -10.0f},
            {-58.0f, 25.0f},  {-53.5f, -10.0f}, {-50.0f, 30.0f}, {-46.5f, -15.0f},
            {-43.0f, 30.0f},  {-39.5f, -20.0f}, {-36.0f, 40.0f}, {-32.5f, -25.0f},
            {-26.5f, 50.0f},   // south temperate belt's northern edge
            {-18.5f, -62.0f},  // south equatorial belt's southern edge, the fastest retrograde jet
            {-7.0f, 145.0f},   // south equatorial belt's northern edge
            {0.0f, 90.0f},     // the equator, slower between its two flanking jets
            {7.0f, 125.0f},    // north equatorial belt's southern edge (the hot spots ride on it)
            {17.0f, -25.0f},   // north equatorial belt's northern edge
            {23.5f, 150.0f},  // north temperate belt's southern edge, the fastest jet on the planet
            {29.5f, -20.0f},  {35.0f, 35.0f},   {39.5f, -10.0f}, {43.0f, 30.0f},
            {46.5f, -10.0f},  {49.5f, 25.0f},   {53.0f, -10.0f}, {56.5f, 25.0f},
            {60.0f, -10.0f},  {64.0f, 25.0f},   {66.5f, -5.0f},  {68.5f, 20.0f},
        };
    return jets;
}

double ZonalWindAt(const std::vector<JetExtreme>& jets, double lat) {
    if (jets.empty())
        return 0.0;
    // Beyond the outermost jets the wind falls to zero at the pole along a half cosine.
    auto fall = [](double from, double speed, double pole, double at) {
        const double t = (at - from) / (pole - from);
        return speed * 0.5 * (1.0 + std::cos(kPi * t));
    };
    if (lat <= jets.front().latitude)
        return fall(jets.front().latitude, jets.front().speed, -90.0, lat);
    if (lat >= jets.back().latitude)
        return fall(jets.back().latitude, jets.back().speed, 90.0, lat);
    size_t k = 0;
    while (k + 2 < jets.size() && lat > jets[k + 1].latitude)
        ++k;
    const JetExtreme& a = jets[k];
    const JetExtreme& b = jets[k + 1];
    const double t = (lat - a.latitude) / (b.latitude - a.latitude);
    return a.speed + (b.speed - a.speed) * 0.5 * (1.0 - std::cos(kPi * t));
}

}  // namespace assets
