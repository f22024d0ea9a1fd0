#include "korvex/writing/side_line_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvex/dialects/map_line.h"
#include "korvex/writing/map_text.h"
#include "level/level_tables.h"
#include "testing/level_builder.h"

namespace {

// Sides 0 and 1 are listed by brushes 0 and 1 both, side 2 by brush 2 alone.
void LoadSharedSides() {
  TestLevel level;
  for (int p = 0; p < 3; ++p) level.AddPlane({1, 0, 0}, static_cast<float>(p));
  level.AddBrush({{0, 0}, {1, 0}});
  level.brushes.push_back(level.brushes.back());
  level.AddBrush({{2, 0}});
  LoadIntoTables(level);
}

// Writes a side through the cache and gives what reached the map text; make
// writes a line that names the side and the contents, and counts its calls.
struct Writer {
  SideLineCache cache;
  int made = 0;
  std::string Write(int64_t side, int32_t contents, const Vec3& origin, bool held, bool* returned) {
    std::vector<char> text;
    DivertMapText divert(text);
    *returned = cache.WriteSide(side, contents, origin, [&](MapLine& line) {
      ++made;
      std::string made_line = "side " + std::to_string(side) + " contents " + std::to_string(contents) + "\n";
      line.Text(made_line.data(), made_line.size());
      return held;
    });
    return std::string(text.begin(), text.end());
  }
};

constexpr Vec3 kNoOrigin = {0, 0, 0};

TEST(SideLineCache, MakesTheLineOfASharedSideOnceForEachContents) {
  LoadSharedSides();
  Writer writer;
  writer.cache.Prepare();
  struct Case {
    int64_t side;
    int32_t contents;
    Vec3 origin;
    bool held;
    bool expect_returned;
    int expect_made;  // the calls of make so far
  };
  const Case cases[] = {
      {0, 1, kNoOrigin, false, false, 1},
      {0, 1, kNoOrigin, true, false, 1},   // kept: make's answer of the first brush
      {1, 1, kNoOrigin, true, true, 2},
      {1, 1, kNoOrigin, false, true, 2},
      {0, 9, kNoOrigin, true, true, 3},    // other contents: made
      {0, 9, kNoOrigin, true, true, 4},    // and not kept
      {0, 1, {0, 0, 8}, true, true, 5},    // an origin: made
      {0, 1, {-0.0f, 0, 0}, true, true, 6},  // a negative zero is an origin too
      {2, 1, kNoOrigin, true, true, 7},    // listed once: made each time
      {2, 1, kNoOrigin, true, true, 8},
      {0, 1, kNoOrigin, true, false, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("side " + std::to_string(c.side) + ", contents " + std::to_string(c.contents));
    bool returned = !c.expect_returned;
    EXPECT_EQ(writer.Write(c.side, c.contents, c.origin, c.held, &returned),
              "side " + std::to_string(c.side) + " contents " + std::to_string(c.contents) + "\n");
    EXPECT_EQ(returned, c.expect_returned);
    EXPECT_EQ(writer.made, c.expect_made);
  }
}

TEST(SideLineCache, ALevelWithoutSharedSidesKeepsNothing) {
  TestLevel level;
  level.AddPlane({1, 0, 0}, 0);
  level.AddBrush({{0, 0}});
  LoadIntoTables(level);
  Writer writer;
  writer.cache.Prepare();
  bool returned = false;
  for (int i = 0; i < 3; ++i) writer.Write(0, 1, kNoOrigin, true, &returned);
  EXPECT_EQ(writer.made, 3);
}

}  // namespace
