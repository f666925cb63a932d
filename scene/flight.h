// CFlight: the automatic camera's flight around the planet.
//
// The camera looks along a direction on a sphere around the planet, given by a longitude and a
// latitude. The flight moves that direction in segments of 1000..3000 time units (one unit is one
// nominal 30 ms frame). Each segment draws a longitude speed, a latitude to drift toward and a
// bank amplitude; within the segment the motion swells and fades with a half-sine and the camera
// banks into the turn. Successive longitude speeds never run three of one sign in a row and are
// never slower than 0.0005 half-turns per unit, so the flight always visibly goes somewhere.
//
// Angles are kept in half-turns: radians are the stored value times kFlightK. kFlightK is slightly
// above pi on purpose; the flight's pace and its banking (sin(kFlightK) is slightly negative, so
// the bank is exactly 0 at a segment's end) depend on it, so it must not be replaced by pi.
// All state and arithmetic are double precision; the view vectors come out as floats.
//
// Lifecycle: embedded in the application object and constructed first, before the random
// generator is seeded, so its two construction draws come from the unseeded generator. Advanced
// once per frame (181 times on the first frame) from the main-loop thread; never reset.
#pragma once

#include "gfx/math3d.h"

constexpr double kFlightK = 3.1415933464102;
constexpr double kFlightHalfK = 1.5707966732051;                   // K / 2
constexpr double kFlightLatitudeLimit = 0.26179944553418333;       // K / 12
constexpr double kFlightStartLatitudeLimit = 0.06544986138354583;  // K / 48

class CFlight {
  public:
    // Zero motion, a random latitude within +-K/48 and a random bank amplitude in 0.05..0.15.
    CFlight();

    // Moves the flight on by `factor` time units (the frame factor, normally 0..1).
    void Advance(double factor);

    // origin is always (0, 0, 0). direction is the viewing direction; it is not of unit length
    // away from the equator, because its z component lacks the cos(latitude) factor - the caller
    // normalises it. up is the banked up vector, of unit length.
    void GetView(Vector3& origin, Vector3& direction, Vector3& up) const;

    double longitude = 0.0;      // half-turns, unbounded, never wrapped
    double longitudeRate = 0.0;  // half-turns per unit at full swell, current segment
    double previousRate = 0.0;   // longitudeRate of the previous segment
    double olderRate = 0.0;      // longitudeRate of the segment before that
    double latitude = 0.0;       // half-turns, within +-kFlightLatitudeLimit
    double latitudeRate = 0.0;   // half-turns per unit at full swell, current segment
    double segmentTime = 0.0;    // units elapsed in the current segment
    double segmentLength = 0.0;  // units; 0 until the first Advance starts a segment
    double rollAmplitude = 0.0;  // peak bank of the current segment, half-turns

  private:
    void BeginSegment();
    double BankAngle() const;  // radians
};

// Yaw in radians of the horizontal part of `direction`, measured from +z toward +x.
float HorizontalYaw(const Vector3& direction);
