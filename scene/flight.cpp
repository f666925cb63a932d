#include "scene/flight.h"

#include <algorithm>
#include <cmath>

#include "core/random.h"

namespace {

constexpr double kDrawScale = 32767.0;

double Draw() {
    return static_cast<double>(RandomDraw());
}

// An even draw in 0.05..0.15 half-turns.
double DrawRollAmplitude() {
    return Draw() * 0.3 / kDrawScale / 3 + 0.05;
}

// 1000, 1500, 2000, 2500 or 3000 units. k runs from 0 to 4.95 rather than 5, so 3000 (k >= 4)
// comes up slightly less often than the others. The scale is the float 4.95 and k is rounded to
// float before it is truncated.
double DrawSegmentLength() {
    const float k = static_cast<float>(Draw() * static_cast<double>(4.95f) / kDrawScale);
    const int steps = static_cast<int>(k);
    return steps * 500.0 + 1000.0;
}

// A longitude speed is refused when it would make a third segment in a row turning the same
// way, or when it is too slow to read as motion.
bool RateRefused(double older, double previous, double rate) {
    if (older > 0 && previous > 0 && rate > 0) {
        return true;
    }
    if (older < 0 && previous < 0 && rate < 0) {
        return true;
    }
    return rate >= -0.0005 && rate <= 0.0005;
}

double DrawLongitudeRate(double older, double previous) {
    double rate;
    do {
        rate = Draw() * 0.004 / kDrawScale - 0.002;
    } while (RateRefused(older, previous, rate));
    return rate;
}

// An even draw in -K/12..+K/12.
double DrawLatitudeTarget() {
    return Draw() * kFlightLatitudeLimit / kDrawScale * 2 - kFlightLatitudeLimit;
}

}  // namespace

CFlight::CFlight() {
    latitude = Draw() * kFlightLatitudeLimit / kDrawScale * 0.5 - kFlightStartLatitudeLimit;
    rollAmplitude = DrawRollAmplitude();
}

void CFlight::Advance(double factor) {
    const double progress = segmentLength == 0.0 ? 0.0 : segmentTime / segmentLength;
    const double swell = std::sin(progress * kFlightK);

    longitude += longitudeRate * swell * factor;
    latitude += latitudeRate * swell * factor;
    // The swell covers only about 2/pi of the way to the target, and a large factor can
    // overshoot it; the clamp keeps the camera off the poles either way.
    if (latitude > kFlightLatitudeLimit) {
        latitude = kFlightLatitudeLimit;
    }
    if (latitude < -kFlightLatitudeLimit) {
        latitude = -kFlightLatitudeLimit;
    }

    segmentTime += factor;
    if (segmentTime > segmentLength) {
        BeginSegment();
    }
}

void CFlight::BeginSegment() {
    // The draw order (length, speed, latitude target, bank) fixes the programme of a seed.
    segmentTime = 0.0;
    segmentLength = DrawSegmentLength();
    olderRate = previousRate;
    previousRate = longitudeRate;
    longitudeRate = DrawLongitudeRate(olderRate, previousRate);
    const double target = DrawLatitudeTarget();
    latitudeRate = (target - latitude) / segmentLength;
    rollAmplitude = DrawRollAmplitude();
}

double CFlight::BankAngle() const {
    // Progress runs over segmentLength - 1 so that the bank is back to 0 one unit before the end.
    const double progress =
        segmentLength == 0.0 ? 0.0 : std::min(segmentTime / (segmentLength - 1), 1.0);
    const double swell = std::max(std::sin(progress * kFlightK), 0.0);
    return std::pow(swell, 1.5) * rollAmplitude * kFlightK;
}

void CFlight::GetView(Vector3& origin, Vector3& direction, Vector3& up) const {
    const double lambda = longitude * kFlightK;
    const double phi = latitude * kFlightK;

    origin = Vector3{0.0f, 0.0f, 0.0f};
    direction = Vector3{static_cast<float>(std::cos(phi) * std::cos(lambda)),
                        static_cast<float>(std::sin(phi)), static_cast<float>(std::sin(lambda))};

    const double bank = BankAngle();
    const double yaw = HorizontalYaw(direction);
    // Tilt toward the side the longitude is moving to, as a banking aircraft would.
    const double side = longitudeRate >= 0 ? yaw - kFlightHalfK : yaw + kFlightHalfK;
    up = Vector3{static_cast<float>(std::sin(side) * std::sin(bank)),
                 static_cast<float>(std::cos(bank)),
                 static_cast<float>(std::cos(side) * std::sin(bank))};
}

float HorizontalYaw(const Vector3& direction) {
    const Vector3 flat = Vec3Normalize(Vector3{direction.x, 0.0f, direction.z});
    return static_cast<float>(std::atan2(static_cast<double>(flat.x), static_cast<double>(flat.z)));
}
