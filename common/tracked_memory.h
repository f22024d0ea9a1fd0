// A thin layer over the system allocator that keeps a running count of the
// bytes in use, so that an out-of-memory stop can say how much was taken, and
// the allocation count that every allocation of the process goes through,
// the containers' operator new included (defined beside it): each one is
// counted, a test may have one refused, and a refused one ends the run.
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

// Counts one allocation of the calling thread and says whether fault
// injection refuses it.
bool AllocationRefused();

// Ends the run as the system allocator's refusal of size bytes does:
// "Out of memory! malloc failed for SIZE bytes! USED bytes already used!".
// Where fatal errors are deferred (a helper thread) it throws
// FatalErrorDeferred at once, and the owner of the work redoes it.
[[noreturn]] void StopOutOfMemory(long long size);

// Fault injection for tests, off unless armed: the n-th allocation of the
// calling thread after this call is refused as if the system allocator had
// no memory left, once; n = 0 disarms it.
void FailNthAllocation(int64_t n);

// Fault injection for tests: while on, every allocation made where fatal
// errors are deferred (work done ahead on a helper thread) is refused.
void RefuseDeferredAllocations(bool on);
// How many allocations that has refused in this process.
int64_t DeferredAllocationsRefused();

// How many allocations the calling thread has made, refused ones included.
int64_t AllocationCount();
