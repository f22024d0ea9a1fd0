// A side's points depend only on its plane when its entity has no origin,
// and a level's sides may name a plane many times (about two and a half
// times each in the real levels we have, thousands of times where brushes
// share their sides), so the points of each plane that several sides name
// are made once and copied for every further side on it. Made for any
// thread: sides formatted on helper threads share the entries without
// allocating.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/vec3.h"
#include "level/level_records.h"

class MapLine;

// Bit for bit: a negative zero moves a plane's distance as the arithmetic
// says, so only a plain zero shares the kept points.
bool HasNoOrigin(const Vec3& origin);

class PlanePointsCache {
 public:
  // A dialect's points of a side on plane with no origin, appended to
  // points, and the three numbers that come with them where the dialect
  // needs them (the normal a compiler rebuilds from exact points).
  using MakePoints = void (*)(MapLine& points, const LevelPlane& plane, double (&numbers)[3]);

  explicit PlanePointsCache(MakePoints make);
  ~PlanePointsCache();
  PlanePointsCache(const PlanePointsCache&) = delete;
  PlanePointsCache& operator=(const PlanePointsCache&) = delete;

  // Room for each plane of the loaded level that the brushes name from two
  // or more sides, made on the thread that writes the map before the first
  // block. A cache that was not prepared makes every side's points.
  void Prepare();

  // Appends the points of a side on planes[plane_index] with no origin, as
  // make appends them, and gives their numbers. The first thread to reach a
  // kept plane makes its entry; one that finds it being made makes its own.
  void AppendPoints(MapLine& line, int32_t plane_index, const LevelPlane& plane, double (&numbers)[3]);

 private:
  struct Entry;
  MakePoints make_;
  std::vector<int32_t> entry_of_plane_;  // by plane: its entry, or -1 for a plane named once
  std::unique_ptr<Entry[]> entries_;
};
