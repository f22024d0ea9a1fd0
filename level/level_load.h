// Reads one level file into the process-wide tables, in host byte order.
#pragma once

#include <cstdint>
#include <cstdio>

#include "level/level_records.h"
#include "level/level_tables.h"

// Whether the caller writes the level back. A writer keeps every byte it does
// not hold in a table (the bytes after the last lump, and lumps past their
// tables that it does not read) to put back; a reader of the tables alone
// skips them.
enum class AfterLastLump { kKeep, kSkip };

// Fills every table and count from the file at path; any fault in the file
// ends the run with a message. A lump in read that is larger than its table
// is a fault; one outside read is only checked for lying inside the file, and
// its table stays empty.
void LoadBSPFile(const char* path, AfterLastLump after_last_lump = AfterLastLump::kKeep,
                 LumpSet read = LumpSet::Every());
