// The map source stream that the decompiler writes: opened by the driver once
// the level has passed its checks, written by the map writer, then closed.
#pragma once

#include <cstdio>

extern std::FILE* map_file;

// Creates (or truncates) the map file at path as a text stream; a failure
// ends the run with "Error opening ...".
void OpenMapFile(const char* path);

// Closes map_file; a write that failed on the way ends the run with
// "File write failure" instead of a finished run.
void CloseMapFile();
