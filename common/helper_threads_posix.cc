// The helper threads' system calls on Linux and other POSIX systems. Only
// Linux says which processors a process may run on and keeps thread names;
// only the GNU allocator has arenas to limit.
#include "common/helper_threads_platform.h"

#include <thread>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace helper_threads_platform {

int32_t AvailableProcessors() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  return static_cast<int32_t>(std::thread::hardware_concurrency());
}

void NameThisThread([[maybe_unused]] const char* name) {
#ifdef __linux__
  pthread_setname_np(pthread_self(), name);
#endif
}

void LimitAllocatorToOneArena() {
#ifdef __GLIBC__
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace helper_threads_platform
