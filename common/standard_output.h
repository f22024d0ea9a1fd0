// The output name "-": the map or the level goes to standard output. It is
// gathered in a scratch file first, because a level's directory is written
// last and a pipe cannot seek back to it, and so that a run that fails sends
// nothing at all down the pipe.
#pragma once

#include <cstdio>

bool IsStandardOutputName(const char* path);

// A scratch stream that collects the output; mode as for a file ("wb", "wt").
std::FILE* BeginStandardOutput(const char* mode);

bool IsStandardOutputStream(std::FILE* stream);

// Copies what the scratch stream holds to standard output and closes it.
// Any failure, on the way there or at standard output, is "File write failure".
void FinishStandardOutput(std::FILE* stream);
