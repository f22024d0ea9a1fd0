// Reads one level file into the process-wide tables, in host byte order.
#pragma once

#include <cstdint>

// Fills every table and count from the file at path; any fault in the file
// ends the run with a message.
void LoadBSPFile(const char* path);

// Copies lump lump_index of a loaded file image into destination after
// checking it against the file and the table, and returns its record count.
int32_t ExtractLump(const char* file_image, int32_t file_length, int lump_index, void* destination,
                    int32_t record_size);
