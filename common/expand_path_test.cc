/*
 * Covers both paths through ExpandPath; nothing here sets base_directory, so it stays
 * zero-initialized.
 */
#include "common/expand_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ExpandPath, AbsoluteNamesComeBackAsTheSamePointer) {
  for (const char* name : {"/maps/room.txt", "\\maps\\room.txt", "c:room.txt", "C:\\maps\\room.txt"}) {
    // Both sides are const char*, so EXPECT_EQ compares addresses, not text.
    EXPECT_EQ(ExpandPath(name), name) << name;
  }
}

TEST(ExpandPath, RelativeNamesReadAsWritten) {
  for (const char* name : {"maps/room.txt", "room.txt", "", "a"}) {
    const char* expanded = ExpandPath(name);
    EXPECT_EQ(std::string(expanded), name);
  }
}

}  // namespace
