// Levels the size of the format's capacity (8192 brushes, 65536 brush sides,
// 1024 models, 8192 texinfo records, 2048 entities), or the same shape scaled
// down by a divisor: what the benchmark times and large-scale tests run.
#pragma once

#include "testing/level_builder.h"

// With distinct_flags every texinfo record has surface flags of its own, so
// no two records share a class: the most work a merge by flags can get.
TestLevel CapacityLevel(int divisor, bool distinct_flags = false);
