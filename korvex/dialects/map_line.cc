#include "korvex/dialects/map_line.h"

#include "common/fatal_error.h"

// The capacity is small, and %zu is unknown to the Windows runtime's printf
// that the compiler checks the format against there.
void MapLine::Overflow() { FatalError("MapLine: a map line of more than %d bytes", static_cast<int>(kCapacity)); }
