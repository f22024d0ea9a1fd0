// What the standard descriptors' repair at start asks of the system, one
// implementation per host family (standard_output_posix.cc,
// standard_output_windows.cc).
#pragma once

// Whether descriptor 0, 1 or 2 is open.
bool IsStandardDescriptorOpen(int descriptor);

// Gives the null device (/dev/null, NUL) the number of descriptor 0, 1 or 2,
// which is closed; false when it cannot be opened.
bool OpenNullDeviceAt(int descriptor);
