// Writes the process-wide level tables to a level file: the lumps in the
// writer's own fixed order, each at a four-byte boundary, and the lump
// directory filled in last by writing the header a second time.
#pragma once

// Creates or replaces the file at path. The tables must hold host byte order
// and are left in file byte order; any failure ends the run with a message.
void WriteBSPFile(const char* path);

// The same with the byte-order conversions of Order (see level_byte_order.h),
// so that a little-endian host can run the big-endian path.
template <typename Order>
void WriteBSPFileWith(const char* path);
