// Output files that replace their target only when complete: the content goes
// to a new file beside the target, is flushed to disk, and is then renamed over
// it. A run that stops before that leaves the target as it was and no trace.
#pragma once

#include <cstdio>

// Opens a new file beside path ("wb" for binary, "wt" for text). Only one
// output is open at a time. A failure to create it is "Error opening %s: %s"
// with path as given. A target that exists but is no regular file (a device,
// a pipe) cannot be replaced and is written directly.
std::FILE* BeginOutput(const char* path, const char* mode);

// Starts the disk writes of what the stream from BeginOutput has handed to the
// system so far, without waiting for them, so that the sync at the end has
// little left to wait for: a large map is then written to disk while the rest
// is still being made. Nothing is promised until FinishOutput, which still
// syncs all of it. Does nothing for an output that is not synced (standard
// output, a device, a pipe) and where the system has no such call.
void StartOutputWriteback(std::FILE* stream);

// Flushes, checks, syncs and closes the stream from BeginOutput, then puts the
// file in place of the target. Any failure is "File write failure".
void FinishOutput(std::FILE* stream);
