// The sample level with every lump in use: the fields that neither program
// interprets (faces, edges, bounds, the cluster table, ...) hold values whose
// bytes all differ, so a field that a byte-order conversion misses, turns with
// the wrong width or moves shows in the loaded tables and in written files.
#pragma once

#include "testing/level_builder.h"

TestLevel EveryLumpLevel();
