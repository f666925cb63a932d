// AzimuthDegrees: the compass angle of a horizontal direction, used to place the sun.
//
// Takes the x and z components of a unit direction in the world's x-z plane and returns its
// angle in degrees, 0..360, counted from +x toward +z. The conversion uses 3.14159 rather than
// pi and rounds each step to float, so +z comes out as 90.00008 and -z as 270.00006; the sun's
// starting place is drawn around this value and depends on it. x is clamped to -1..1 first, so a
// slightly over-long vector still gives an angle. Stateless.
#pragma once

float AzimuthDegrees(float x, float z);
