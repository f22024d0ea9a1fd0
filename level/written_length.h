// How long the file is that the level writer makes: the header, every lump
// but the unused one padded to four bytes, and what the bytes after the last
// lump become. Both the loader of a level that is to be written back (before
// it reads a lump) and the writer (before it opens its output) refuse a level
// that would come out longer than a level file may be.
#pragma once

#include <array>
#include <cstdint>

#include "level/level_records.h"

// What each lump holds in the written file, before its fill; the unused lump
// is written empty whatever its entry says.
using WrittenLumpLengths = std::array<int32_t, LEVEL_LUMP_COUNT>;

// The written file's length for lumps of these lengths followed by the bytes
// the loader kept after the last lump (trailing_bytes.h).
int64_t WrittenLevelLength(const WrittenLumpLengths& lumps);
