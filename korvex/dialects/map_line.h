// One line of map text, built in a fixed buffer and written with one call, so
// that the millions of numbers in a large map skip printf's slow path. Every
// piece reads exactly as the printf conversion named beside it. A dialect
// builds the line; the map writer puts it in the map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/number_text.h"

class MapLine {
 public:
  void Text(const char* text, size_t length) {  // "%.*s"
    RequireRoom(length);
    std::memcpy(text_ + length_, text, length);
    length_ += length;
  }
  void Char(char c) {
    RequireRoom(1);
    text_[length_++] = c;
  }
  void General(double value) {  // "%g"
    RequireRoom(kGeneralTextMax);
    length_ = static_cast<size_t>(FormatGeneral(text_ + length_, value) - text_);
  }
  // The shortest text that reads back as value; -0 as "0".
  void Shortest(double value) {
    RequireRoom(kShortestTextMax);
    length_ = static_cast<size_t>(FormatShortest(text_ + length_, value) - text_);
  }
  // value rounded half away from zero, in plain digits; value must be finite.
  void RoundedWhole(double value) {
    RequireRoom(kWholeTextMax);
    length_ = static_cast<size_t>(FormatRoundedWhole(text_ + length_, value) - text_);
  }
  void Integer(int32_t value) {  // "%i"
    RequireRoom(kIntegerTextMax);
    length_ = static_cast<size_t>(FormatInteger(text_ + length_, value) - text_);
  }
  // The line so far, which its writer puts in the map.
  const char* data() const { return text_; }
  size_t size() const { return length_; }

 private:
  // Room for the longest side line: a 32-byte name, eleven shortest numbers
  // of at most 32 bytes, three integers and the separators; points need
  // less. A whole number asks for its longest form before it is written.
  static constexpr size_t kCapacity = 1024;
  void RequireRoom(size_t more) const {
    if (length_ + more > kCapacity) Overflow();
  }
  [[noreturn]] static void Overflow();

  char text_[kCapacity];
  size_t length_ = 0;
};
