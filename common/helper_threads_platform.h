// What the helper threads ask of the system, one implementation per host
// family (helper_threads_posix.cc, helper_threads_windows.cc).
#pragma once

#include <cstdint>

namespace helper_threads_platform {

// The processors this process may run on.
int32_t AvailableProcessors();

// Names the calling thread where the system keeps thread names.
void NameThisThread(const char* name);

// Keeps the allocator to one arena for the threads that allocate from now on.
void LimitAllocatorToOneArena();

}  // namespace helper_threads_platform
