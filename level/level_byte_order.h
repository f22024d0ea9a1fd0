// Brings every level table between file byte order and host byte order, in
// place, field by field as the lump table lays each record out. Each
// conversion is its own inverse; only the source of the cluster count depends
// on the direction.
#pragma once

#include <cstdint>

#include "common/byte_order.h"

void ConvertLevelByteOrder(bool to_file_order);

// The conversions of this host, and a set that always reverses bytes so that
// a little-endian host can exercise the big-endian path.
struct HostByteOrder {
  static constexpr bool kTurnsBytes = !kHostIsLittleEndian;
  static int32_t Int16(int16_t value) { return LittleToHost16(value); }
  static int32_t Int32(int32_t value) { return LittleToHost32(value); }
  static float Float(float value) { return LittleToHostFloat(value); }
};
struct ReversedByteOrder {
  static constexpr bool kTurnsBytes = true;
  static int32_t Int16(int16_t value) { return ReverseBytes16(value); }
  static int32_t Int32(int32_t value) { return ReverseBytes32(value); }
  static float Float(float value) { return ReverseBytesFloat(value); }
};

template <typename Order>
void ConvertLevelByteOrderWith(bool to_file_order);
