// The standard descriptors on Windows, where a process started without a
// handle has a stream without a descriptor.
#include <cstdio>

#include "common/standard_output_platform.h"

namespace {

std::FILE* StreamOf(int descriptor) { return descriptor == 0 ? stdin : descriptor == 1 ? stdout : stderr; }

}  // namespace

bool IsStandardDescriptorOpen(int descriptor) { return _fileno(StreamOf(descriptor)) >= 0; }

bool OpenNullDeviceAt(int descriptor) {
  return std::freopen("NUL", descriptor == 0 ? "r" : "w", StreamOf(descriptor)) != nullptr;
}
