// A side's three points depend only on its plane when its entity has no
// origin, and real levels name each plane from several sides (about four
// times in the levels we have), so the text of a plane's points is made once
// and copied for every further side on it. Used only where one thread writes
// the whole map.
#pragma once

#include <cstdint>
#include <vector>

#include "level/level_records.h"

class MapLine;

class PlanePointsCache {
 public:
  // Whether the level's sides name their planes often enough to pay for
  // keeping the text: at least twice each on average.
  static bool WorthIt();

  // Room for every plane of the loaded level.
  void Prepare();

  // Appends "(%g %g %g) " three times for plane_index, as AppendSidePoints
  // writes them for an entity without an origin.
  void AppendPoints(MapLine& line, int32_t plane_index, const LevelPlane* plane);

 private:
  // Per plane: where its text starts in text_, plus one (0: not made yet).
  std::vector<uint32_t> start_plus_one_;
  std::vector<uint8_t> length_;
  std::vector<char> text_;
};
