/*
 * Turns map text into entities, brushes and sides one line at a time. Besides the result, the
 * state carried along is a brace depth: 0 outside, 1 inside an entity, 2 inside a brush. The depth
 * decides which lines may appear, and what they hold goes to the newest entity or brush. A line
 * that fits nowhere, a blank one included, throws with its number and text.
 */
#include "testing/map_blocks.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace {

[[noreturn]] void Refuse(int line_number, const std::string& line, const char* why) {
  throw std::runtime_error("map line " + std::to_string(line_number) + " (" + line + "): " + why);
}

MapSide ParseSide(int line_number, const std::string& line) {
  MapSide side;
  double(&p)[3][3] = side.points;
  char texture[256];
  int consumed = 0;
  // %n does not count as a field, so ten means nine numbers and a texture, and then consumed is
  // set too. The 255 leaves room for the terminator.
  int fields = std::sscanf(line.c_str(), "(%lf %lf %lf) (%lf %lf %lf) (%lf %lf %lf) %255s%n", &p[0][0], &p[0][1],
                           &p[0][2], &p[1][0], &p[1][1], &p[1][2], &p[2][0], &p[2][1], &p[2][2], texture, &consumed);
  if (fields != 10) Refuse(line_number, line, "not three points and a texture");
  side.texture = texture;
  side.texture_fields = line.substr(static_cast<size_t>(consumed));
  return side;
}

std::pair<std::string, std::string> ParsePair(int line_number, const std::string& line) {
  size_t key_end = line.find('"', 1);
  if (key_end == std::string::npos || line.compare(key_end, 3, "\" \"") != 0 || line.back() != '"') {
    Refuse(line_number, line, "not a pair line");
  }
  // For "a" "bc", 8 characters long, key_end is 2: the key is 1 character from 1, the value 8 - 2
  // - 4 = 2 characters from 5.
  return {line.substr(1, key_end - 1), line.substr(key_end + 3, line.size() - key_end - 4)};
}

}  // namespace

std::vector<MapEntity> ParseMapText(const std::string& text) {
  std::vector<MapEntity> entities;
  std::istringstream stream(text);
  std::string line;
  int depth = 0;
  int line_number = 0;
  while (std::getline(stream, line)) {
    ++line_number;
    if (line == "{") {
      if (depth == 0) entities.emplace_back();
      if (depth == 1) entities.back().brushes.emplace_back();
      if (depth == 2) Refuse(line_number, line, "a block inside a brush");
      ++depth;
    } else if (line == "}") {
      if (depth == 0) Refuse(line_number, line, "a closing brace outside any block");
      --depth;
    } else if (depth == 1 && !line.empty() && line[0] == '"') {
      if (!entities.back().brushes.empty()) Refuse(line_number, line, "a pair after a brush");
      entities.back().pairs.push_back(ParsePair(line_number, line));
    } else if (depth == 2 && !line.empty() && line[0] == '(') {
      entities.back().brushes.back().sides.push_back(ParseSide(line_number, line));
    } else {
      Refuse(line_number, line, "unexpected here");
    }
  }
  if (depth != 0) Refuse(line_number, line, "the text ends inside a block");
  return entities;
}

double DistanceFromPlane(const double point[3], const double normal[3], double distance) {
  double dot = point[0] * normal[0] + point[1] * normal[1] + point[2] * normal[2];
  double length_squared = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
  // The sign tells the side of the plane. Normal (0, 0, 2) with distance 6 is z = 3, so point (0,
  // 0, 5) gives (10 - 6) / 2 = 2. The normal must not be zero.
  return (dot - distance) / std::sqrt(length_squared);
}
