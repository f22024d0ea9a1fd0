// Linked only into the tests' own copy of pellix: at the one point where an
// in-place copy has written its first block over the target, or a gathered
// output its first block to its destination, it does what the test's
// environment asks, so that a test can stop or fail the copy there every
// time. The shipped programs have no such hook.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <chrono>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "common/output/atomic_output.h"

namespace {

bool Exists(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file != nullptr) std::fclose(file);
  return file != nullptr;
}

// HELD_COPY_MARKER: write the temporary file's name (the output's, for a
// gathered copy) there, then wait until
// the file HELD_COPY_RELEASE exists (at most 60 s). HELD_COPY_LIMIT: make
// every later write past that many bytes fail, as a full disk would.
void OnFirstBlock(const char* temporary_path) {
  if (const char* marker = std::getenv("HELD_COPY_MARKER")) {
    if (std::FILE* file = std::fopen(marker, "wb")) {
      std::fputs(temporary_path, file);
      std::fclose(file);
    }
    const char* release = std::getenv("HELD_COPY_RELEASE");
    for (int wait = 0; wait < 6000 && (release == nullptr || !Exists(release)); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
#ifndef _WIN32
  if (const char* limit = std::getenv("HELD_COPY_LIMIT")) {
    struct rlimit size_limit;
    size_limit.rlim_cur = size_limit.rlim_max = std::strtoul(limit, nullptr, 10);
    setrlimit(RLIMIT_FSIZE, &size_limit);
  }
#endif
}

[[maybe_unused]] const bool installed =
    (SetInPlaceCopyObserver(OnFirstBlock), SetGatheredCopyObserver(OnFirstBlock), true);

}  // namespace
