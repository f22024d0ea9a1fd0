// Which model owns each brush of the loaded level, found by a plain walk of
// every model's tree that shares no code with the decompiler's, so that a
// test can hold the decompiler's ownership against it.
#pragma once

#include <cstdint>
#include <vector>

// One entry per brush of the loaded level: the last model, in model order,
// whose tree lists the brush in one of its leafs, or 0 when none does. A
// reference outside the loaded nodes or leafs, and a node met twice, is
// skipped.
std::vector<int32_t> BrushOwnersByPlainWalk();
