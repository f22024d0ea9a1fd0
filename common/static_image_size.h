// The size of the program's static image: code, initialised data and the
// zero-filled data that holds the fixed tables. One implementation per host
// family (static_image_size_posix.cc, static_image_size_windows.cc).
#pragma once

#include <cstdint>

int32_t StaticImageSize();
