/*
 * Ends the run when a map line would outgrow its buffer.
 */
#include "korvex/map_line.h"

#include "common/fatal_error.h"

void MapLine::Overflow() { FatalError("MapLine: a map line of more than %i bytes", static_cast<int>(kCapacity)); }
