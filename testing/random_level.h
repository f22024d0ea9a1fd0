// Larger levels for property tests: every lump filled with seeded random
// records, odd byte and 2-byte lumps included, stored in a shuffled order.
#pragma once

#include <cstdint>

#include "testing/level_builder.h"

struct RandomLevelFile {
  TestLevel level;
  LevelLayout layout;
};

// The same seed always gives the same level. Brush sides name texinfo records
// whose surface flags come from a small set, so that many records share them;
// a few sides name no record (-1).
RandomLevelFile RandomLevel(uint32_t seed);
