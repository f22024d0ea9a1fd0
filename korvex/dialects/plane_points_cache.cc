#include "korvex/dialects/plane_points_cache.h"

#include <bitset>
#include <memory>

#include "korvex/dialects/map_line.h"
#include "korvex/dialects/side_points.h"
#include "level/level_tables.h"

namespace {
constexpr Vec3 kNoOrigin = {0, 0, 0};
}  // namespace

bool PlanePointsCache::WorthIt() {
  auto seen = std::make_unique<std::bitset<MAX_MAP_PLANES>>();
  int64_t distinct = 0;
  for (int32_t s = 0; s < num_brush_sides; ++s) {
    uint16_t plane = brushsides[static_cast<size_t>(s)].plane_index;
    if (!seen->test(plane)) {
      seen->set(plane);
      ++distinct;
    }
  }
  return distinct > 0 && num_brush_sides >= 2 * distinct;
}

void PlanePointsCache::Prepare() {
  start_plus_one_.assign(static_cast<size_t>(num_planes), 0);
  length_.assign(static_cast<size_t>(num_planes), 0);
}

void PlanePointsCache::AppendPoints(MapLine& line, int32_t plane_index, const LevelPlane* plane) {
  auto slot = static_cast<size_t>(plane_index);
  if (plane_index < 0 || slot >= start_plus_one_.size()) {
    AppendSidePoints(line, plane, &kNoOrigin);
    return;
  }
  if (start_plus_one_[slot] != 0) {
    line.Text(text_.data() + start_plus_one_[slot] - 1, length_[slot]);
    return;
  }
  MapLine points;
  AppendSidePoints(points, plane, &kNoOrigin);
  line.Text(points.data(), points.size());
  text_.insert(text_.end(), points.data(), points.data() + points.size());
  // Three points of at most twelve characters a coordinate: far below 255.
  start_plus_one_[slot] = static_cast<uint32_t>(text_.size() - points.size() + 1);
  length_[slot] = static_cast<uint8_t>(points.size());
}
