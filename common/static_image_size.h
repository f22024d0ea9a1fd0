// The size of the program's static image: code, initialised data and the
// zero-filled data that holds the fixed tables.
#pragma once

#include <cstdint>

int32_t StaticImageSize();
