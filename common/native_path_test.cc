/*
 * Runs the path functions on real files in a scratch folder: identity through links and odd
 * spellings, then one non-ASCII name taken through opening, conversion, comparison and removal.
 */
#include "common/native_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, not the
// calling test.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream stream(path, std::ios::binary);
  stream << text;
  ASSERT_TRUE(stream.good());
}

TEST(AreSameFile, FollowsLinksAndNeedsBothFiles) {
  ScratchDir scratch;
  fs::path folder = PathFromUtf8(scratch.path());
  WriteText(folder / "level.bsp", "level");
  WriteText(folder / "other.bsp", "level");
  fs::create_hard_link(folder / "level.bsp", folder / "hard.bsp");
  std::string level = scratch.Path("level.bsp");
  const struct {
    std::string second;
    bool same;
  } cases[] = {
      {level, true},
      {scratch.Path("./level.bsp"), true},
      {scratch.Path("hard.bsp"), true},
      {scratch.Path("other.bsp"), false},  // equal bytes, another file
      {scratch.Path("missing.bsp"), false},
      {scratch.path(), false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.second);
    EXPECT_EQ(AreSameFile(level.c_str(), test.second.c_str()), test.same);
    // Asked both ways round, so a missing file is tried as the first argument and as the second.
    EXPECT_EQ(AreSameFile(test.second.c_str(), level.c_str()), test.same);
  }
  std::string missing = scratch.Path("missing.bsp");
  // Equal names are not enough: a shortcut that compared the strings would answer true here.
  EXPECT_FALSE(AreSameFile(missing.c_str(), missing.c_str()));
#ifndef _WIN32
  // A relative link target is resolved from the link's own folder, so this reaches the scratch
  // level.bsp.
  fs::create_symlink("level.bsp", folder / "link.bsp");
  std::string link = scratch.Path("link.bsp");
  EXPECT_TRUE(AreSameFile(level.c_str(), link.c_str()));
#endif
}

// A name outside any single code page opens, and comes back unchanged.
TEST(NativePath, NamesBeyondAsciiSurviveTheRoundTrip) {
  ScratchDir scratch;
  // Joined by hand: ScratchDir::Path would read the name in the ANSI code page.
  std::string name = scratch.path() + "/Ström ☃ 关卡 🎮.bsp";
  std::FILE* stream = OpenNativeFile(name.c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  std::fputs("level", stream);
  std::fclose(stream);
  EXPECT_EQ(Utf8FromPath(PathFromUtf8(name)), name);
  // Builds the name from path pieces, so a file that OpenNativeFile had created under a mangled
  // name would not be found.
  EXPECT_TRUE(fs::exists(PathFromUtf8(scratch.path()) / PathFromUtf8("Ström ☃ 关卡 🎮.bsp")));
  EXPECT_TRUE(AreSameFile(name.c_str(), name.c_str()));
  EXPECT_EQ(RemoveNativeFile(name.c_str()), 0);
  // An empty folder shows that the removal hit the file that was created and that no second one
  // was left under another name.
  EXPECT_TRUE(fs::is_empty(PathFromUtf8(scratch.path())));
}

}  // namespace
