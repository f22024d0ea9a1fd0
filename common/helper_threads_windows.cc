// The helper threads' system calls on Windows: the processor count is the
// machine's, and threads keep no names and the allocator no arenas here.
#include "common/helper_threads_platform.h"

#include <thread>

namespace helper_threads_platform {

int32_t AvailableProcessors() { return static_cast<int32_t>(std::thread::hardware_concurrency()); }

void NameThisThread(const char*) {}

void LimitAllocatorToOneArena() {}

}  // namespace helper_threads_platform
