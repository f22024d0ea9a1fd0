// Reads map source the way the compilers of this level family do, in each of
// the three forms korvex writes: a whitespace tokenizer, the plane of
// each side rebuilt from its three points, and the projection rows that the
// side's texture fields stand for. Tests compare what it rebuilds with the
// level a map came from.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ReadSide {
  double points[3][3];
  // The compiler's plane: normal = normalise((p0 - p1) x (p2 - p1)),
  // distance = p0 . normal.
  double normal[3];
  double distance;
  std::string texture;
  // The projection a compiler builds from the texture fields: texture
  // coordinate = point . row + offset, for s (0) and t (1).
  double rows[2][3];
  double offsets[2];
  bool long_form = false;  // contents, flags and value were written
  int32_t contents = 0;
  int32_t flags = 0;
  int32_t value = 0;
};

struct ReadBrush {
  std::vector<ReadSide> sides;
};

struct ReadEntity {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<ReadBrush> brushes;
};

// The three forms of map source the reader knows: classic's glued
// parentheses and designer fields, standard's exact points and whole-number
// fields, valve220's exact points and projection rows.
enum class MapForm { kClassic, kStandard, kValve220 };

// The form korvex writes a dialect in, by the dialect's name, from this
// reader's own table; a name the table does not hold throws
// std::invalid_argument, so that a new dialect cannot pass unread.
MapForm FormOfDialect(const std::string& name);

// Throws std::runtime_error naming the token and its line when the text is
// not map source of form: in standard and valve220 a parenthesis glued to
// a number, and any number that is not finite, are errors too.
std::vector<ReadEntity> ReadMap(const std::string& text, MapForm form);

// The base axes that the standard projection starts from for a face normal:
// the entry of the six-entry table the normal leans to most, the earlier on
// a tie.
void BaseAxesForNormal(const double normal[3], double s_base[3], double t_base[3]);
