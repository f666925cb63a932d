#include "scene/timeline.h"

#include <cmath>

#include "core/random.h"

namespace {

constexpr double kDrawScale = 32767.0;
// The walks give up on finding a target inside the band after this many tries and keep the
// last draw, so a segment change costs a bounded number of draws.
constexpr int kWalkTries = 201;
// At start-up the band can always be met, so there is no limit there.
constexpr int kNoTryLimit = 0;

// Float constants the walks were tuned with, widened to double.
constexpr double F(float value) {
    return static_cast<double>(value);
}

// The ease constant is the double 3.14, not pi.
constexpr double kEasePi = 3.14;

float Single(double value) {
    return static_cast<float>(value);
}

double Draw() {
    return static_cast<double>(RandomDraw());
}

// Segment lengths: an even draw in 1500..4500 units, times a factor.
float DrawSegmentLength(double factor) {
    return Single((Draw() / kDrawScale * 3000 + 1500) * factor);
}

// Which changes of distance a new target may make from the current distance: not closer than
// `inner` and not as far as `outer`, either way. `factor` scales the segment's length, so that
// close in, where the planet fills the view, the camera moves more slowly.
struct DistanceBand {
    double factor;
    double inner;
    double outer;

    bool Accepts(float change) const {
        if (-inner < change && change < inner) {
            return false;
        }
        return change < outer && change > -outer;
    }
};

DistanceBand StartBand(float distance) {
    if (distance > 3.5) {
        return DistanceBand{1.0, 2.5, 5.0};
    }
    if (distance > 2.25) {
        return DistanceBand{1.5, 1.5, 3.0};
    }
    return DistanceBand{2.0, 0.5, 1.5};
}

DistanceBand WalkBand(float distance) {
    if (distance > 4.0) {
        return DistanceBand{1.0, 2.5, 5.0};
    }
    if (distance > 2.5) {
        return DistanceBand{1.5, 1.5, 3.5};
    }
    return DistanceBand{2.0, 0.5, 2.5};
}

// Differences are rounded to float before they are compared.
float Change(float target, float current) {
    return Single(static_cast<double>(target) - static_cast<double>(current));
}

double Rate(float target, float current, float remaining) {
    return (static_cast<double>(target) - static_cast<double>(current)) / remaining;
}

// Start-up target: even in 1.4..5.0.
double DrawStartDistance() {
    return Draw() / kDrawScale * F(3.6f) + F(1.4f);
}

// Walk target. Weighted toward close passes: a quarter of the draws fall in 1.4..1.75, a third
// in 1.75..2.25, a fifth each in 2.25..3.25 and 3.25..5.0. A varying number of draws is skipped
// first so that the choice does not follow the previous segment's draws too closely.
double DrawWalkDistance() {
    const int r = RandomDraw();
    const int skipped = static_cast<int>(r * 30 / kDrawScale + 5);  // 5..35
    for (int i = 0; i < skipped; ++i) {
        RandomDraw();
    }
    const float u = Single(r / kDrawScale);
    const double r2 = Draw();
    if (u <= 0.25) {
        return F(1.4f) + F(0.35f) * r2 / kDrawScale;
    }
    if (u <= 0.58f) {
        return 1.75 + 0.5 * r2 / kDrawScale;
    }
    if (u < 0.79f) {
        return 2.25 + r2 / kDrawScale;
    }
    return 3.25 + 1.75 * r2 / kDrawScale;
}

// Draws targets until one is accepted by the band; with a try limit the last one is kept.
template <typename DrawTarget>
float PickDistanceTarget(DrawTarget drawTarget, const DistanceBand& band, float distance,
                         int maxTries) {
    for (int attempt = 1;; ++attempt) {
        const float target = Single(drawTarget());
        if (attempt == maxTries || band.Accepts(Change(target, distance))) {
            return target;
        }
    }
}

// Close in, the aim stays nearer the centre so the planet does not leave the screen.
double AimNarrowing(float distance) {
    return distance < 2.25f ? F(0.6f) : 1.0;
}

float DrawAimX(float distance) {
    double target = Draw() / kDrawScale * F(2.6f) - F(1.3f);
    target *= AimNarrowing(distance);
    return Single(target);
}

float DrawAimY(float distance) {
    double target = Draw() / kDrawScale * 2 - 1;
    target *= AimNarrowing(distance);
    return Single(target);
}

// Draws aim targets until one lies strictly within `reach` of `offset`; with a try limit the
// last one is kept.
template <typename DrawTarget>
float PickAimTarget(DrawTarget drawTarget, float offset, double reach, int maxTries) {
    for (int attempt = 1;; ++attempt) {
        const float target = drawTarget();
        const float change = Change(target, offset);
        if (attempt == maxTries || (-reach < change && change < reach)) {
            return target;
        }
    }
}

constexpr double kAimReachX = 1.75;
constexpr double kAimReachY = 1.5;
constexpr double kAimLengthFactor = 1.5;

// Distance phases, in units from either end of a segment.
constexpr double kHold = 300.0;
constexpr double kEaseEnd = 480.0;  // hold plus 180 units of easing

// Aim easing, in units from either end of a segment.
constexpr double kAimEase = 90.0;

}  // namespace

void InitTimelineClock(SceneTimeline& timeline) {
    timeline.distanceElapsed = 0.0f;
    timeline.aimElapsed = 0.0f;
}

void InitTimeline(SceneTimeline& t) {
    t.cameraDistance = Single(Draw() / kDrawScale * 0.5 + 2.0);

    const DistanceBand band = StartBand(t.cameraDistance);
    t.distanceTarget = PickDistanceTarget(DrawStartDistance, band, t.cameraDistance, kNoTryLimit);
    t.distanceRemaining = DrawSegmentLength(band.factor * 0.5);
    t.distanceRate = Single(Rate(t.distanceTarget, t.cameraDistance, t.distanceRemaining));

    const float distance = t.cameraDistance;
    t.aimOffsetX = Single(Draw() / kDrawScale * F(2.6f) - F(1.3f));
    t.aimTargetX = PickAimTarget([distance] { return DrawAimX(distance); }, t.aimOffsetX,
                                 kAimReachX, kNoTryLimit);
    t.aimRemaining = DrawSegmentLength(kAimLengthFactor);
    t.aimRateX = Single(Rate(t.aimTargetX, t.aimOffsetX, t.aimRemaining));

    t.aimOffsetY = Single(Draw() / kDrawScale * F(2.2f) - F(1.1f));
    t.aimTargetY = PickAimTarget([distance] { return DrawAimY(distance); }, t.aimOffsetY,
                                 kAimReachY, kNoTryLimit);
    t.aimRateY = Single(Rate(t.aimTargetY, t.aimOffsetY, t.aimRemaining));
}

void SceneTimeline::AdvanceDistance(double f) {
    if (distanceElapsed < kEaseEnd) {
        if (distanceElapsed >= kHold) {
            const double swell = std::sin((distanceElapsed - kHold) * kEasePi / 360);
            cameraDistance = Single(cameraDistance + swell * distanceRate * f);
        }
    } else if (distanceRemaining >= kEaseEnd) {
        cameraDistance = Single(cameraDistance + distanceRate * f);
    } else if (distanceRemaining >= kHold) {
        const double swell = std::sin((distanceRemaining - kHold) * kEasePi / 360);
        cameraDistance = Single(cameraDistance + swell * distanceRate * f);
    }

    distanceElapsed = Single(distanceElapsed + f);
    distanceRemaining = Single(distanceRemaining - f);
    if (distanceRemaining < 0) {
        BeginDistanceSegment();
    }
}

void SceneTimeline::BeginDistanceSegment() {
    const DistanceBand band = WalkBand(cameraDistance);
    distanceTarget = PickDistanceTarget(DrawWalkDistance, band, cameraDistance, kWalkTries);
    distanceElapsed = 0.0f;
    distanceRemaining = DrawSegmentLength(band.factor * 0.5);
    distanceRate = Single(Rate(distanceTarget, cameraDistance, distanceRemaining));
}

void SceneTimeline::AdvanceAim(double f) {
    double swell = 1.0;
    if (aimElapsed < kAimEase) {
        swell = std::sin(aimElapsed * kEasePi / 180);
    } else if (aimRemaining < kAimEase) {
        swell = std::sin(aimRemaining * kEasePi / 180);
    }
    aimOffsetX = Single(aimOffsetX + aimRateX * swell * f);
    aimOffsetY = Single(aimOffsetY + aimRateY * swell * f);

    aimElapsed = Single(aimElapsed + f);
    aimRemaining = Single(aimRemaining - f);
    if (aimRemaining < 0) {
        BeginAimSegment();
    }
}

void SceneTimeline::BeginAimSegment() {
    const float distance = cameraDistance;
    aimTargetX = PickAimTarget([distance] { return DrawAimX(distance); }, aimOffsetX, kAimReachX,
                               kWalkTries);
    aimRemaining = DrawSegmentLength(kAimLengthFactor);
    aimRateX = Single(Rate(aimTargetX, aimOffsetX, aimRemaining));

    aimTargetY = PickAimTarget([distance] { return DrawAimY(distance); }, aimOffsetY, kAimReachY,
                               kWalkTries);
    aimElapsed = 0.0f;
    aimRateY = Single(Rate(aimTargetY, aimOffsetY, aimRemaining));
}

void SceneTimeline::Advance(double f) {
    AdvanceDistance(f);
    AdvanceAim(f);
}
