// Reads one level file into the process-wide tables, in host byte order.
#pragma once

#include <cstdint>
#include <cstdio>

#include "level/level_records.h"

// What the loader does with the bytes after the last lump: a writer of the
// level keeps them to put back; a reader of the tables alone skips them.
enum class AfterLastLump { kKeep, kSkip };

// Fills every table and count from the file at path; any fault in the file
// ends the run with a message.
void LoadBSPFile(const char* path, AfterLastLump after_last_lump = AfterLastLump::kKeep);

// Checks lump lump_index of a level's directory (in host order) against the
// file's length and its table, and returns its record count. Nothing is read.
int32_t CheckedLumpCount(const LevelHeader& header, int32_t file_length, int lump_index, int32_t record_size);
