// Reads the map source that korvex writes back into entities, pairs, brushes
// and side lines, so that tests can check what a large map holds.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct MapSide {
  double points[3][3];
  std::string texture;
  std::string texture_fields;  // what follows the texture name on the line
};

struct MapBrush {
  std::vector<MapSide> sides;
};

struct MapEntity {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<MapBrush> brushes;
};

// Throws std::runtime_error naming the line when the text is not map source
// of the shape korvex writes.
std::vector<MapEntity> ParseMapText(const std::string& text);

// How far a point lies from the plane normal . p = distance, in units of the
// normal's length.
double DistanceFromPlane(const double point[3], const double normal[3], double distance);
