#include "planet/planet_rules.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kFullWidth = 4096;
constexpr uint32_t kNarrowWidth = 2048;
constexpr uint64_t kMemoryForFullWidth = 100ull * 1024 * 1024;
constexpr uint32_t kLargeWidth = 8192;
constexpr uint64_t kMemoryForLargeColourMap = 512ull * 1024 * 1024;

constexpr double kTurn = 6.283185307179586;
// Over this many map widths every layer speed moves a whole number of widths.
constexpr double kCloudPeriod = 10.0;

// The card cannot hold a 4096-wide texture at all.
MapSize NarrowForWidth(MapSize size, const CardLimits& card) {
    if (card.maxTextureWidth < kFullWidth)
        size.width = kNarrowWidth;
    return size;
}

// value moved by whole periods into [-period / 2, period / 2).
double WrapCentred(double value, double period) {
    const double half = period / 2.0;
    double wrapped = std::fmod(value + half, period);
    if (wrapped < 0.0)
        wrapped += period;
    if (wrapped >= period)  // -tiny + period can round up to period
        wrapped = 0.0;
    return wrapped - half;
}

}  // namespace

MapSize DetailMapSize(int detail) {
    switch (detail) {
        case 2:
            return {2048, 2048};
        case 3:
            return {4096, 2048};
        default:
            return {2048, 1024};
    }
}

MapSize PlanetMapSize(int detail, const CardLimits& card) {
    MapSize size = DetailMapSize(detail);
    if (!card.capsRead)
        return size;
    size = NarrowForWidth(size, card);
    // The normal map alone takes 32 MiB plus mips at full width.
    if (card.availableTextureMemory < kMemoryForFullWidth && size.width > kNarrowWidth)
        size.width = kNarrowWidth;
    return size;
}

MapSize ColourMapSize(int detail, const CardLimits& card) {
    const MapSize size = PlanetMapSize(detail, card);
    if (detail != 3 || !card.capsRead || size.width != kFullWidth ||
        card.maxTextureWidth < kLargeWidth ||
        card.availableTextureMemory < kMemoryForLargeColourMap)
        return size;
    return {2 * size.width, 2 * size.height};
}

MapSize SkyMapSize(int detail, const CardLimits& card) {
    MapSize size = DetailMapSize(detail);
    return card.capsRead ? NarrowForWidth(size, card) : size;
}

float GlareExponent(float distance) {
    if (distance <= 4.25f) {
        const float span = distance - 1.5f;
        const float scaled = 50.0f * span;
        return 10.0f + scaled / 2.75f;
    }
    const float span = distance - 4.25f;
    const float scaled = 140.0f * span;
    return 60.0f + scaled / 2.75f;
}

DetailWarp DetailWarpAt(float distance, MapSize colourMap) {
    DetailWarp warp = {false, {0.0f, 0.0f, 0.0f, 0.0f}};
    if (!(distance < kDetailGoneDistance))
        return warp;
    const float fade =
        distance <= kDetailFullDistance
            ? 1.0f
            : (kDetailGoneDistance - distance) / (kDetailGoneDistance - kDetailFullDistance);
    warp.active = true;
    // Texels of the full-size map, or of the large one where it is drawn.
    const MapSize texels = colourMap.width > kFullWidth ? colourMap : MapSize{kFullWidth, 2048};
    warp.c9[0] = kDetailWarpTexels / static_cast<float>(texels.width) * fade;
    warp.c9[1] = kDetailWarpTexels / static_cast<float>(texels.height) * fade;
    return warp;
}

float CloudDrift::Advance(double sunAngle) {
    if (!started_) {
        started_ = true;
        offset_ = WrapCentred(-sunAngle / 80.0, kCloudPeriod);
    } else {
        // The change since the last frame, taken the short way round, so a wrap of the angle by
        // a whole turn reads as the small step it really was.
        const double step = WrapCentred(sunAngle - lastAngle_, kTurn);
        offset_ = WrapCentred(offset_ - step / 80.0, kCloudPeriod);
    }
    lastAngle_ = sunAngle;
    return static_cast<float>(offset_);
}

namespace {

double Fraction(double value) {
    return value - std::floor(value);
}

}  // namespace

FlowPhases FlowPhasesAt(double phase, double drift) {
    const double a = Fraction(phase);
    const double b = Fraction(a + 0.5);
    return {static_cast<float>((a - 0.5) * drift), static_cast<float>((b - 0.5) * drift),
            static_cast<float>(1.0 - std::fabs(2.0 * a - 1.0))};
}

double FlowClock::Advance(double sunAngle) {
    if (!pinned_) {
        if (!started_) {
            phase_ = Fraction(-sunAngle * kSecondsPerSunRadian / kFlowPeriodSeconds);
        } else {
            const double step = WrapCentred(sunAngle - lastAngle_, kTurn);
            phase_ = Fraction(phase_ - step * kSecondsPerSunRadian / kFlowPeriodSeconds);
        }
        started_ = true;
        lastAngle_ = sunAngle;
    }
    return phase_;
}

void FlowClock::Pin(double showSeconds) {
    pinned_ = true;
    phase_ = Fraction(showSeconds / kFlowPeriodSeconds);
}

uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
