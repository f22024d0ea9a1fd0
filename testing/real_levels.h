// The real levels by other people that sit beside the repository, for
// invariant tests. Without them a test skips, except in CI (the CI
// environment variable set), where their absence is a test failure.
#pragma once

#include <string>
#include <vector>

// The folder the build was configured to read them from.
std::string RealLevelsDir();

// Every .bsp file in that folder, sorted by name. When there are none it adds
// a failure to the running test in CI; elsewhere it returns the empty list,
// and the caller skips.
std::vector<std::string> RealLevelPaths();
