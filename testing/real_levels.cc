/*
 * Lists the .bsp files directly inside a folder fixed at compile time, and reports a test failure
 * when CI finds none.
 */
#include "testing/real_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "testing/ci_environment.h"

#ifndef REAL_LEVELS_DIR
#define REAL_LEVELS_DIR ""
#endif

std::string RealLevelsDir() { return REAL_LEVELS_DIR; }

std::vector<std::string> RealLevelPaths() {
  std::vector<std::string> paths;
  std::error_code error;
  // With an error code, a missing folder gives false instead of an exception.
  if (!RealLevelsDir().empty() && std::filesystem::is_directory(RealLevelsDir(), error)) {
    for (const auto& entry : std::filesystem::directory_iterator(RealLevelsDir(), error)) {
      if (entry.path().extension() == ".bsp") paths.push_back(entry.path().string());
    }
  }
  // Directory order is unspecified; sorting keeps runs comparable.
  std::sort(paths.begin(), paths.end());
  if (paths.empty() && RunningInCi()) {
    ADD_FAILURE() << "CI is set, but there are no real levels in '" << RealLevelsDir() << "'";
  }
  return paths;
}
