// The map source stream that the decompiler writes: opened by the driver once
// the level has passed its checks, written by the map writer, then closed.
#pragma once

#include <cstdio>

extern std::FILE* map_file;

// Starts the map file at path as a text stream. The map is written beside the
// target and takes its place only when complete; a failure to start ends the
// run with "Error opening ...".
void OpenMapFile(const char* path);

// Finishes map_file and puts it in place; a write that failed on the way ends
// the run with "File write failure" instead of a finished run.
void CloseMapFile();

// Forgets the stream of a run that stopped while it was open: the stop
// closed it and removed its file.
void ForgetMapFile();
