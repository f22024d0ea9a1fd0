// Levels the size of the format's capacity (8192 brushes, 65536 brush sides,
// 1024 models, 8192 texinfo records, 2048 entities), or the same shape scaled
// down by a divisor: what the benchmark times and large-scale tests run.
#pragma once

#include "testing/level_builder.h"

TestLevel CapacityLevel(int divisor);
