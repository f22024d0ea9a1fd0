// A thin layer over the system allocator that keeps a running count of the
// bytes in use, so that an out-of-memory stop can say how much was taken.
#pragma once

#include <cstdint>
#include <memory>

// Starts at the size of the program's static image (which holds every fixed
// level table) and moves with each tracked allocation and release. It is kept
// in 64 bits: one block may be almost 2 GiB on top of the image.
extern int64_t bytes_in_use;

void* TrackedMalloc(int32_t size);
void TrackedFree(void* pointer);
char* DupString(const char* text);

// Owns a tracked block until it is released or handed on, so that a stop
// between its allocation and its hand-over gives it back.
struct TrackedBlockRelease {
  void operator()(void* pointer) const { TrackedFree(pointer); }
};
using TrackedBuffer = std::unique_ptr<char, TrackedBlockRelease>;

// Fault injection for tests, off unless armed: the n-th TrackedMalloc after
// this call is refused as if the system allocator had no memory left, once;
// n = 0 disarms it.
void FailNthTrackedAllocation(int64_t n);

// How many times TrackedMalloc has been called in this process, refused calls
// included.
int64_t TrackedAllocationCount();
