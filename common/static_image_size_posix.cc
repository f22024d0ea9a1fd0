// The static image's size on POSIX hosts, from the linker's own symbols.
#include "common/static_image_size.h"

#include <limits>

// Provided by the linker: the first byte of the loaded image and the first
// byte past its zero-filled data.
extern "C" char __executable_start;
extern "C" char _end;

int32_t StaticImageSize() {
  long long size = &_end - &__executable_start;
  if (size < 0 || size > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(size);
}
