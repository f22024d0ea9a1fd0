// Where geometry and texture arithmetic rounds. Sums and products are formed
// in the extended type; a value is rounded to float where it is stored into a
// Vec3 or a level record, and to double where it goes to a math function or
// to "%g". Every such rounding goes through these two.
#pragma once

#include <limits>

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits >= 64,
              "the output matches other builds only with an 80-bit (or wider) long double");

inline float RoundToFloat(Extended value) { return static_cast<float>(value); }
inline double RoundToDouble(Extended value) { return static_cast<double>(value); }
