/*
 * Checks LevelName and MatchesWildcard against tables of cases, naming the failing case, without
 * touching the file system.
 */
#include "common/batch/batch_levels.h"

#include <gtest/gtest.h>

namespace {

// Only the last suffix goes, and a dot in a folder's name does not count: "./x.y/z" gives "z".
TEST(BatchLevels, NameIsTheFileNameWithoutItsLastSuffix) {
  const struct {
    const char* input;
    const char* name;
  } cases[] = {
      {"level03.bsp", "level03"}, {"maps/level03.bsp", "level03"}, {"a.tar.bsp", "a.tar"},
      {"maps/noext", "noext"},    {".bsp", ".bsp"},                {"./x.y/z", "z"},
  };
  for (const auto& test : cases) EXPECT_EQ(LevelName(test.input), test.name) << test.input;
}

// The bytes C3 A9 are one UTF-8 character, so a single ? has to take both. A * may stand for
// nothing, as in "a*b" against "ab".
TEST(BatchLevels, WildcardsMatchWholeCharacters) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.bsp", "level.bsp", true},     {"*.bsp", "level.bspx", false}, {"*.bsp", ".bsp", true},
      {"?ne.bsp", "one.bsp", true},     {"?ne.bsp", "ne.bsp", false},   {"?.bsp", "\xC3\xA9.bsp", true},
      {"l*l*.bsp", "level.bsp", true},  {"*", "", true},                {"a*b", "ab", true},
      {"a*b", "abc", false},            {"*.BSP", "x.bsp", true},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(MatchesWildcard(test.pattern, test.name), test.matches) << test.pattern << " " << test.name;
  }
}

}  // namespace
