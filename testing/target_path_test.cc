/*
 * Runs a table of paths through TargetPath, checking the converted form on Windows and the
 * identity elsewhere.
 */
#include "testing/target_path.h"

#include <gtest/gtest.h>

namespace {

TEST(TargetPath, UnixPathsGetWinesDriveOnWindowsOnly) {
  struct Case {
    const char* path;
    const char* on_windows;
  };
  // Covers a rooted path, drive paths with either slash, a relative path and the empty string.
  const Case cases[] = {
      {"/work/build/korvex/korvex.exe", "Z:\\work\\build\\korvex\\korvex.exe"},
      {"C:\\users\\me\\level.bsp", "C:\\users\\me\\level.bsp"},
      {"C:/users/me/level.bsp", "C:\\users\\me\\level.bsp"},
      {"maps/room.bsp", "maps\\room.bsp"},
      {"", ""},
  };
  for (const Case& test : cases) {
#ifdef _WIN32
    EXPECT_EQ(TargetPath(test.path), test.on_windows) << test.path;
#else
    EXPECT_EQ(TargetPath(test.path), test.path);
#endif
  }
}

}  // namespace
