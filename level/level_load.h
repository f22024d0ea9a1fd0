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

// Fills the tables and counts from the file at path; any fault in the file
// ends the run with a message. A lump in read that is larger than its table
// is a fault. A lump outside read is checked in the directory as every lump
// is, except that it may outgrow its table; a reader (kSkip) leaves its table
// empty, a writer (kKeep) holds it as always or, past its table, carries it.
void LoadBSPFile(const char* path, AfterLastLump after_last_lump = AfterLastLump::kKeep,
                 LumpSet read = LumpSet::Every());
