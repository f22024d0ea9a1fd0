#include "common/static_image_size.h"

#include <limits>

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef _WIN32
// Provided by the linker: the first byte of the loaded image and the first
// byte past its zero-filled data.
extern "C" char __executable_start;
extern "C" char _end;
#endif

int32_t StaticImageSize() {
#ifdef _WIN32
  // A PE image records its own loaded size in its optional header.
  auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  long long size = nt->OptionalHeader.SizeOfImage;
#else
  long long size = &_end - &__executable_start;
#endif
  if (size < 0 || size > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(size);
}
