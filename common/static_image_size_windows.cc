// The static image's size on Windows, where a PE image records its own loaded
// size in its optional header.
#include "common/static_image_size.h"

#include <limits>

#include "common/windows_api.h"

int32_t StaticImageSize() {
  auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  long long size = nt->OptionalHeader.SizeOfImage;
  if (size < 0 || size > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(size);
}
