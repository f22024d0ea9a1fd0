// Level files are little-endian. These turn a stored value into host order
// (and back: each is its own inverse); on a little-endian host they are the
// identity. Byte reversal lives here alone.
#pragma once

#include <bit>
#include <cstdint>

inline int16_t ReverseBytes16(int16_t value) {
  auto bits = static_cast<uint16_t>(value);
  return static_cast<int16_t>(static_cast<uint16_t>((bits >> 8) | (bits << 8)));
}

inline int32_t ReverseBytes32(int32_t value) {
  auto bits = static_cast<uint32_t>(value);
  bits = ((bits & 0x000000FFu) << 24) | ((bits & 0x0000FF00u) << 8) | ((bits & 0x00FF0000u) >> 8) |
         ((bits & 0xFF000000u) >> 24);
  return static_cast<int32_t>(bits);
}

inline float ReverseBytesFloat(float value) {
  return std::bit_cast<float>(ReverseBytes32(std::bit_cast<int32_t>(value)));
}

inline constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "mixed-endian hosts are not supported");

inline int32_t LittleToHost16(int16_t value) {
  return kHostIsLittleEndian ? value : ReverseBytes16(value);
}

inline int32_t LittleToHost32(int32_t value) {
  return kHostIsLittleEndian ? value : ReverseBytes32(value);
}

inline float LittleToHostFloat(float value) {
  return kHostIsLittleEndian ? value : ReverseBytesFloat(value);
}
