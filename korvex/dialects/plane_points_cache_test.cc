#include "korvex/dialects/plane_points_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "korvex/dialects/map_line.h"
#include "korvex/dialects/side_points.h"
#include "level/level_tables.h"
#include "testing/level_builder.h"

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// The points as the classic dialect computes them, and a count of the calls,
// so that a test sees which planes the cache made once.
std::atomic<int> points_made{0};
void CountedPoints(MapLine& points, const LevelPlane& plane, double (&numbers)[3]) {
  ++points_made;
  const Vec3 no_origin = {0, 0, 0};
  AppendSidePoints(points, &plane, &no_origin);
  numbers[0] = plane.normal.x;
  numbers[1] = plane.distance;
  numbers[2] = -1;
}

std::string Computed(const LevelPlane& plane) {
  const Vec3 no_origin = {0, 0, 0};
  MapLine line;
  AppendSidePoints(line, &plane, &no_origin);
  return std::string(line.data(), line.size());
}

std::string Cached(PlanePointsCache& cache, int32_t plane_index, double (&numbers)[3]) {
  MapLine line;
  line.Text("x ", 2);  // text already on the line stays in front
  cache.AppendPoints(line, plane_index, planes[static_cast<size_t>(plane_index)], numbers);
  return std::string(line.data(), line.size());
}

// Planes of every kind; each but the last named from several sides of its
// brush, the first also from a side that two brushes list, and the last
// from a side that no brush lists besides its own.
TestLevel PlanesOfEveryKind() {
  TestLevel level;
  level.AddPlane({1, 0, 0}, 64);
  level.AddPlane({0, 0, -1}, -16.5f);
  level.AddPlane({0.6f, 0.8f, 0}, 100.25f);
  level.AddPlane({0.57735026f, -0.57735026f, 0.57735026f}, 1234.567f);
  level.AddPlane({0, 1, 0}, 1e9f);  // corners far outside the world
  level.AddPlane({kNan, 0, 1}, 8);  // broken, but with an axis
  level.AddPlane({0, 0, 1}, -0.0f);
  std::vector<LevelBrushSide> sides;
  for (int round = 0; round < 3; ++round) {
    for (size_t p = 1; p < level.planes.size(); ++p) sides.push_back({static_cast<uint16_t>(p), 0});
  }
  level.AddBrush(sides);
  level.AddBrush({{0, 0}});
  level.brushes.push_back(level.brushes.back());  // one side, two brushes
  level.AddPlane({0, 0, 1}, 32);
  level.AddBrush({{static_cast<uint16_t>(level.planes.size() - 1), 0}});
  level.brushsides.push_back({static_cast<uint16_t>(level.planes.size() - 1), 0});  // listed by no brush
  return level;
}

// Read through the cache twice: the text and the numbers are the ones made
// afresh each time; a plane that several sides name is made once, and one
// that a single side names every time.
TEST(PlanePointsCache, GivesEachPlaneItsPointsAndMakesSharedOnesOnce) {
  LoadIntoTables(PlanesOfEveryKind());
  PlanePointsCache cache(CountedPoints);
  cache.Prepare();
  int32_t shared = num_planes - 1;
  points_made = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t p = 0; p < num_planes; ++p) {
      SCOPED_TRACE("pass " + std::to_string(pass) + ", plane " + std::to_string(p));
      const LevelPlane& plane = planes[static_cast<size_t>(p)];
      double numbers[3] = {7, 7, 7};
      EXPECT_EQ(Cached(cache, p, numbers), "x " + Computed(plane));
      if (!std::isnan(plane.normal.x)) {
        EXPECT_EQ(numbers[0], plane.normal.x);
      }
      EXPECT_EQ(numbers[1], plane.distance);
      EXPECT_EQ(numbers[2], -1);
    }
  }
  EXPECT_EQ(points_made, shared + 2);
}

// Threads that meet the same planes at once each get every plane's own text.
TEST(PlanePointsCache, ThreadsShareTheEntries) {
  LoadIntoTables(PlanesOfEveryKind());
  PlanePointsCache cache(CountedPoints);
  cache.Prepare();
  std::vector<std::string> expected;
  for (int32_t p = 0; p < num_planes; ++p) expected.push_back("x " + Computed(planes[static_cast<size_t>(p)]));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 50; ++round) {
        for (int32_t p = 0; p < num_planes; ++p) {
          double numbers[3];
          if (Cached(cache, p, numbers) != expected[static_cast<size_t>(p)]) ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
