// Brings every level table between file byte order and host byte order, in
// place. Each conversion is its own inverse; only the source of the cluster
// count depends on the direction.
#pragma once

#include <cstdint>

#include "common/byte_order.h"

void ConvertLevelByteOrder(bool to_file_order);

// The conversions of this host, and a pair that always reverses bytes so that
// a little-endian host can exercise the big-endian path.
struct HostByteOrder {
  static int32_t Int16(int16_t value) { return LittleToHost16(value); }
  static int32_t Int32(int32_t value) { return LittleToHost32(value); }
  static float Float(float value) { return LittleToHostFloat(value); }
};
struct ReversedByteOrder {
  static int32_t Int16(int16_t value) { return ReverseBytes16(value); }
  static int32_t Int32(int32_t value) { return ReverseBytes32(value); }
  static float Float(float value) { return ReverseBytesFloat(value); }
};

template <typename Order>
void ConvertLevelByteOrderWith(bool to_file_order);

// Converts count records of a record lump, laid out as in its table; byte
// lumps are left alone. The test-level builder uses it to write file order.
template <typename Order>
void ConvertLumpRecordsWith(int lump_index, void* records, int32_t count);
