#include "korvex/dialects/plane_points_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "korvex/dialects/map_line.h"
#include "korvex/dialects/side_points.h"
#include "level/level_tables.h"
#include "testing/level_builder.h"

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

std::string Computed(const LevelPlane& plane) {
  const Vec3 no_origin = {0, 0, 0};
  MapLine line;
  AppendSidePoints(line, &plane, &no_origin);
  return std::string(line.data(), line.size());
}

std::string Cached(PlanePointsCache& cache, int32_t plane_index) {
  MapLine line;
  line.Text("x ", 2);  // text already on the line stays in front
  cache.AppendPoints(line, plane_index, &planes[static_cast<size_t>(plane_index)]);
  return std::string(line.data(), line.size());
}

// Planes of every kind, each named from several sides, then read through the
// cache twice: the kept text is the computed text, each time.
TEST(PlanePointsCache, GivesEachPlaneItsComputedPoints) {
  TestLevel level;
  level.AddPlane({1, 0, 0}, 64);
  level.AddPlane({0, 0, -1}, -16.5f);
  level.AddPlane({0.6f, 0.8f, 0}, 100.25f);
  level.AddPlane({0.57735026f, -0.57735026f, 0.57735026f}, 1234.567f);
  level.AddPlane({0, 1, 0}, 1e9f);            // corners far outside the world
  level.AddPlane({kNan, 0, 1}, 8);             // broken, but with an axis
  level.AddPlane({0, 0, 1}, -0.0f);
  for (int round = 0; round < 3; ++round) {
    for (uint16_t p = 0; p < level.planes.size(); ++p) level.brushsides.push_back({p, 0});
  }
  LoadIntoTables(level);
  ASSERT_TRUE(PlanePointsCache::WorthIt());
  PlanePointsCache cache;
  cache.Prepare();
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t p = 0; p < num_planes; ++p) {
      SCOPED_TRACE("pass " + std::to_string(pass) + ", plane " + std::to_string(p));
      EXPECT_EQ(Cached(cache, p), "x " + Computed(planes[static_cast<size_t>(p)]));
    }
  }
}

TEST(PlanePointsCache, PaysOnlyWhereSidesShareTheirPlanes) {
  TestLevel level;
  for (int i = 0; i < 10; ++i) level.AddPlane({1, 0, 0}, static_cast<float>(i));
  for (uint16_t p = 0; p < 10; ++p) level.brushsides.push_back({p, 0});
  LoadIntoTables(level);
  EXPECT_FALSE(PlanePointsCache::WorthIt());  // each plane once
  for (uint16_t p = 0; p < 9; ++p) level.brushsides.push_back({p, 0});
  LoadIntoTables(level);
  EXPECT_FALSE(PlanePointsCache::WorthIt());  // 19 sides on 10 planes
  level.brushsides.push_back({9, 0});
  LoadIntoTables(level);
  EXPECT_TRUE(PlanePointsCache::WorthIt());  // twice each
}

}  // namespace
