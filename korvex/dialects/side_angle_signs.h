// The sign rules of texture recovery read only the signs of sin A and cos A,
// and A, the angle of a side's s row, always lies between -pi and 0. Their
// signs there follow from A alone, without calling the sine and cosine.
#pragma once

// Each -1, 0 or 1.
struct AngleSigns {
  double sine;
  double cosine;
};

// angle must lie in [-pi, 0] (as doubles: the double nearest pi is just below
// pi). sin A is below 0 there except at A = 0. cos A changes sign at -pi/2,
// which no double equals: the double nearest pi/2 lies just below it, so cos
// A is above 0 from there to 0 and below 0 beyond it, and never 0.
inline AngleSigns SignsOfAngle(double angle) {
  constexpr double kBelowHalfPi = 1.5707963267948966;  // the double nearest pi / 2, less than it
  double magnitude = -angle;
  return {angle < 0 ? -1.0 : 0.0, magnitude <= kBelowHalfPi ? 1.0 : -1.0};
}
