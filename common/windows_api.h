// The Windows system headers, included the one way the project uses them: the
// lean set, and without the min/max macros that break the standard library.
// Only the Windows files include it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
