/*
 * Counts open descriptors by listing /proc/self/fd or, when that fails, even midway, by probing
 * each number with fcntl; Windows instead duplicates descriptor 0 to learn the lowest free number
 * and closes it at once.
 */
#include "testing/open_descriptors.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef _WIN32
int OpenDescriptorFigure() {
  int lowest_free = _dup(0);
  if (lowest_free >= 0) _close(lowest_free);
  return lowest_free;
}
#else
int OpenDescriptorFigure() {
  std::error_code error;
  std::filesystem::directory_iterator entry("/proc/self/fd", error);
  if (!error) {
    // The listing holds one descriptor of its own while it is read.
    int count = 0;
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) ++count;
    if (!error) return count - 1;
  }
  long limit = sysconf(_SC_OPEN_MAX);
  // Caps the probe loop, also when sysconf gives no limit (-1).
  if (limit < 0 || limit > 65536) limit = 65536;
  int count = 0;
  for (int descriptor = 0; descriptor < limit; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1) ++count;
  }
  return count;
}
#endif
