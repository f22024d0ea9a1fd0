// A thin layer over the system allocator that keeps a running count of the
// bytes in use, so that an out-of-memory stop can say how much was taken.
#pragma once

#include <cstdint>

// Starts at the size of the program's static image (which holds every fixed
// level table) and moves with each tracked allocation and release.
extern int32_t bytes_in_use;

void* TrackedMalloc(int32_t size);
void TrackedFree(void* pointer);
char* DupString(const char* text);

#ifdef TOOLS_STOP_THROWS
// Releases every tracked block still held. Only a fuzzing harness, which runs
// many inputs in one process, calls it, after the tables that point into
// tracked memory have been cleared.
void ReleaseAllTrackedMemory();
#endif
