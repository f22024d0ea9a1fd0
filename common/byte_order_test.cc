/*
 * Checks the byte-order helpers from two sides: bytes laid out in memory must read as their
 * little-endian value on either kind of host, and the reversals, which LittleToHost skips on
 * little-endian hosts, are called directly.
 */
#include "common/byte_order.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

// The result is int32_t, so a lost sign would show as 65535.
TEST(ByteOrder, StoredBytesFFFFWidenToMinusOne) {
  const unsigned char stored[2] = {0xFF, 0xFF};
  int16_t value;
  std::memcpy(&value, stored, 2);
  EXPECT_EQ(LittleToHost16(value), -1);
}

TEST(ByteOrder, LittleEndianStorageReadsAsItsValue) {
  const unsigned char stored16[2] = {0x34, 0x12};
  const unsigned char stored32[4] = {0x78, 0x56, 0x34, 0x12};
  const unsigned char stored_float[4] = {0x00, 0x00, 0x80, 0x3F};  // 1.0f
  int16_t value16;
  int32_t value32;
  float value_float;
  std::memcpy(&value16, stored16, 2);
  std::memcpy(&value32, stored32, 4);
  std::memcpy(&value_float, stored_float, 4);
  EXPECT_EQ(LittleToHost16(value16), 0x1234);
  EXPECT_EQ(LittleToHost32(value32), 0x12345678);
  EXPECT_EQ(LittleToHostFloat(value_float), 1.0f);
}

TEST(ByteOrder, ReversalSwapsBytesAndIsItsOwnInverse) {
  EXPECT_EQ(ReverseBytes16(0x1234), 0x3412);
  EXPECT_EQ(ReverseBytes32(0x12345678), 0x78563412);
  EXPECT_EQ(ReverseBytes32(ReverseBytes32(-2)), -2);
  float value = -0.1f;
  EXPECT_EQ(std::bit_cast<int32_t>(ReverseBytesFloat(ReverseBytesFloat(value))), std::bit_cast<int32_t>(value));
  // 1.0f is 0x3F800000; reversed it is a subnormal, so the bits are compared.
  EXPECT_EQ(std::bit_cast<uint32_t>(ReverseBytesFloat(1.0f)), 0x0000803Fu);
}

}  // namespace
