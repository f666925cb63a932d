#include "scene/flight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "core/random.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

bool IsSegmentLength(double length) {
    return length == 1000 || length == 1500 || length == 2000 || length == 2500 || length == 3000;
}

// A flight in the middle of a segment with no motion, for the view and bank cases.
CFlight StillFlight(double segmentLength, double segmentTime) {
    RandomSetState(1);
    CFlight flight;
    flight.latitude = 0.0;
    flight.segmentLength = segmentLength;
    flight.segmentTime = segmentTime;
    flight.rollAmplitude = 0.1;
    return flight;
}

TEST(FlightConstruction, TwoDrawsGiveStartLatitudeAndBank) {
    for (uint32_t seed : {1u, 2u, 77u, 123456789u, 0xFFFFFFFFu}) {
        RandomSetState(seed);
        RandomDraw();
        RandomDraw();
        const uint32_t afterTwoDraws = RandomState();

        RandomSetState(seed);
        const CFlight flight;
        EXPECT_EQ(RandomState(), afterTwoDraws) << "seed " << seed;
        EXPECT_GE(flight.latitude, -kFlightStartLatitudeLimit);
        EXPECT_LE(flight.latitude, kFlightStartLatitudeLimit);
        EXPECT_GE(flight.rollAmplitude, 0.05);
        EXPECT_LE(flight.rollAmplitude, 0.15);
        EXPECT_EQ(flight.longitude, 0.0);
        EXPECT_EQ(flight.longitudeRate, 0.0);
        EXPECT_EQ(flight.latitudeRate, 0.0);
        EXPECT_EQ(flight.segmentLength, 0.0);
    }

    // The latitude draw comes first and spans exactly -K/48..+K/48.
    RandomSetNextDraw(0);
    EXPECT_DOUBLE_EQ(CFlight().latitude, -kFlightStartLatitudeLimit);
    RandomSetNextDraw(32767);
    EXPECT_DOUBLE_EQ(CFlight().latitude, kFlightStartLatitudeLimit);
}

TEST(FlightAdvance, FirstAdvanceMovesNothingAndStartsASegment) {
    for (double factor : {1.0, 0.25, 0.001}) {
        RandomSetState(42);
        CFlight flight;
        const double startLatitude = flight.latitude;

        flight.Advance(factor);

        EXPECT_EQ(flight.longitude, 0.0) << "factor " << factor;
        EXPECT_EQ(flight.latitude, startLatitude);
        EXPECT_EQ(flight.segmentTime, 0.0);
        EXPECT_TRUE(IsSegmentLength(flight.segmentLength)) << flight.segmentLength;
        EXPECT_GT(std::fabs(flight.longitudeRate), 0.0005);
        EXPECT_EQ(flight.previousRate, 0.0);
    }
}

TEST(FlightAdvance, SegmentLengthFollowsTheDrawnStep) {
    struct Case {
        int draw;
        double length;
    };
    // Boundaries of trunc(r * 4.95 / 32767): 3000 needs r >= 26479.
    const Case cases[] = {{0, 1000},     {6619, 1000},  {6620, 1500},  {13239, 1500},
                          {13240, 2000}, {19858, 2000}, {19859, 2500}, {26478, 2500},
                          {26479, 3000}, {32767, 3000}};
    for (const Case& c : cases) {
        RandomSetState(1);
        CFlight flight;
        RandomSetNextDraw(c.draw);
        flight.Advance(1.0);
        EXPECT_EQ(flight.segmentLength, c.length) << "draw " << c.draw;
    }
}

TEST(FlightAdvance, OnlyExceedingTheLengthStartsANewSegment) {
    CFlight flight = StillFlight(1000, 999);
    flight.longitudeRate = 0.002;
    RandomSetState(777);

    flight.Advance(1.0);
    EXPECT_EQ(flight.segmentTime, 1000.0);
    EXPECT_EQ(flight.segmentLength, 1000.0);
    EXPECT_EQ(RandomState(), 777u) << "no draw may happen while the segment lasts";
    const double longitudeAtEnd = flight.longitude;
    EXPECT_GT(longitudeAtEnd, 0.0);

    // At segmentTime == segmentLength the swell is sin(K), which is slightly negative: the last
    // step of a segment nudges the longitude back a hair.
    flight.Advance(1.0);
    EXPECT_LT(flight.longitude, longitudeAtEnd);
    EXPECT_NEAR(flight.longitude - longitudeAtEnd, 0.002 * std::sin(kFlightK), 1e-15);
    EXPECT_EQ(flight.segmentTime, 0.0);
    EXPECT_NE(RandomState(), 777u);
}

TEST(FlightAdvance, LatitudeIsClampedAtTheLimits) {
    for (double sign : {1.0, -1.0}) {
        CFlight flight = StillFlight(1000, 500);
        flight.latitude = sign * (kFlightLatitudeLimit - 0.001);
        flight.latitudeRate = sign * 0.01;
        flight.Advance(1.0);
        EXPECT_EQ(flight.latitude, sign * kFlightLatitudeLimit);
    }
}

TEST(FlightAdvance, SegmentsKeepTheirRulesOverMany) {
    int sameSignPairs = 0;
    int positive = 0;
    int negative = 0;
    for (uint32_t seed : {1u, 5u, 2024u}) {
        RandomSetState(seed);
        CFlight flight;
        for (int segments = 0; segments < 2000;) {
            // A large factor crosses segments quickly; the rate rules do not depend on it.
            flight.Advance(50.0);
            if (flight.segmentTime != 0.0) {
                continue;
            }
            ++segments;
            const double older = flight.olderRate;
            const double previous = flight.previousRate;
            const double rate = flight.longitudeRate;
            ASSERT_FALSE(older > 0 && previous > 0 && rate > 0) << "seed " << seed;
            ASSERT_FALSE(older < 0 && previous < 0 && rate < 0) << "seed " << seed;
            ASSERT_TRUE(rate < -0.0005 || rate > 0.0005) << rate;
            ASSERT_LE(std::fabs(rate), 0.002);
            ASSERT_TRUE(IsSegmentLength(flight.segmentLength)) << flight.segmentLength;
            // The latitude heads for a target within +-K/12, without leaning on the clamp.
            const double target = flight.latitude + flight.latitudeRate * flight.segmentLength;
            ASSERT_LE(std::fabs(target), kFlightLatitudeLimit + 1e-12);
            ASSERT_GE(flight.rollAmplitude, 0.05);
            ASSERT_LE(flight.rollAmplitude, 0.15);
            sameSignPairs += previous * rate > 0 ? 1 : 0;
            (rate > 0 ? positive : negative) += 1;
        }
    }
    // Two alike in a row are allowed, and both directions occur.
    EXPECT_GT(sameSignPairs, 0);
    EXPECT_GT(positive, 0);
    EXPECT_GT(negative, 0);
}

TEST(FlightAdvance, LatitudeStaysInRangeWhateverTheFactor) {
    double widest = 0.0;
    for (double factor : {0.05, 1.0, 37.0, 333.0, 1700.0}) {
        RandomSetState(99);
        CFlight flight;
        for (int step = 0; step < 200000; ++step) {
            flight.Advance(factor);
            ASSERT_LE(std::fabs(flight.latitude), kFlightLatitudeLimit)
                << "factor " << factor << " step " << step;
            widest = std::fmax(widest, std::fabs(flight.latitude));
        }
    }
    // The walk does roam far enough for the bound to mean something.
    EXPECT_GT(widest, kFlightLatitudeLimit / 2);
}

TEST(FlightView, DirectionFromLongitudeAndLatitude) {
    CFlight flight = StillFlight(1000, 0);
    Vector3 origin{9, 9, 9};
    Vector3 direction{};
    Vector3 up{};

    flight.GetView(origin, direction, up);
    EXPECT_EQ(origin.x, 0.0f);
    EXPECT_EQ(origin.y, 0.0f);
    EXPECT_EQ(origin.z, 0.0f);
    EXPECT_EQ(direction.x, 1.0f);
    EXPECT_EQ(direction.y, 0.0f);
    EXPECT_EQ(direction.z, 0.0f);
    EXPECT_EQ(HorizontalYaw(direction), static_cast<float>(kPi / 2));

    // A quarter half-turn up and half a half-turn round: z is sin(longitude) alone, without the
    // cos(latitude) that x carries, so the vector is longer than 1.
    flight.latitude = 0.25;
    flight.longitude = 0.5;
    flight.GetView(origin, direction, up);
    EXPECT_NEAR(direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(direction.y, std::sin(0.25 * kFlightK), 1e-6);
    EXPECT_NEAR(direction.z, 1.0f, 1e-6f);
}

TEST(FlightView, BankSwellsOverTheSegmentAndIsZeroAtItsEnds) {
    struct Case {
        double segmentLength;
        double segmentTime;
        double bank;  // radians, with rollAmplitude 0.1
    };
    const double peak = 0.1 * kFlightK;
    const Case cases[] = {
        {0, 0, 0.0},        // before the first segment
        {1001, 0, 0.0},     // start
        {1001, 1000, 0.0},  // progress runs over length - 1; sin(K) < 0 is cut to 0
        {1001, 1001, 0.0},  // progress is capped at 1
        {1001, 500, peak},  // middle
        // progress 1/6 over length - 1: sin = 0.5, raised to the power 1.5.
        {601, 100, std::pow(0.5, 1.5) * peak},
    };
    for (const Case& c : cases) {
        const CFlight flight = StillFlight(c.segmentLength, c.segmentTime);
        Vector3 origin{};
        Vector3 direction{};
        Vector3 up{};
        flight.GetView(origin, direction, up);
        const std::string where =
            "length " + std::to_string(c.segmentLength) + " time " + std::to_string(c.segmentTime);
        if (c.bank == 0.0) {
            EXPECT_EQ(up.x, 0.0f) << where;
            EXPECT_EQ(up.y, 1.0f) << where;
            EXPECT_EQ(up.z, 0.0f) << where;
        } else {
            EXPECT_NEAR(up.z, std::sin(c.bank), 2e-6) << where;
            EXPECT_NEAR(up.y, std::cos(c.bank), 2e-6) << where;
            EXPECT_NEAR(up.x, 0.0f, 1e-6f) << where;
        }
        EXPECT_NEAR(Vec3Length(up), 1.0f, 1e-6f) << where;
    }
}

TEST(FlightView, CameraBanksIntoTheTurn) {
    // The horizontal part of up must lean the way the direction is turning: along
    // d(direction)/d(longitude) = (-sin, 0, cos) for a rate >= 0, against it for a rate < 0.
    for (double rate : {0.001, 0.0, -0.001}) {
        for (double longitude : {0.0, 0.25, 0.5, 1.0, 1.5, -0.7, 12.3}) {
            CFlight flight = StillFlight(1001, 500);
            flight.longitude = longitude;
            flight.longitudeRate = rate;
            Vector3 origin{};
            Vector3 direction{};
            Vector3 up{};
            flight.GetView(origin, direction, up);
            const double lambda = longitude * kFlightK;
            const double lean = -std::sin(lambda) * up.x + std::cos(lambda) * up.z;
            const double expected =
                rate >= 0 ? std::sin(0.1 * kFlightK) : -std::sin(0.1 * kFlightK);
            EXPECT_NEAR(lean, expected, 1e-5) << "rate " << rate << " longitude " << longitude;
        }
    }
}

TEST(FlightView, HorizontalYawIsMeasuredFromZTowardX) {
    struct Case {
        Vector3 direction;
        double yaw;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0.0},
        {{1, 0, 0}, kPi / 2},
        {{0, 0, -1}, kPi},
        {{-1, 0, 0}, -kPi / 2},
        {{3, 7, 4}, std::atan2(0.6, 0.8)},  // height is ignored, length too
        {{0, 2, 0}, 0.0},                   // no horizontal part: the zero vector, yaw 0
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(HorizontalYaw(c.direction), static_cast<float>(c.yaw))
            << c.direction.x << ", " << c.direction.y << ", " << c.direction.z;
    }
}

}  // namespace
