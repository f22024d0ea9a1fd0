// The real levels by other people that sit beside the repository, for
// invariant tests; tests skip when the folder is not there.
#pragma once

#include <string>
#include <vector>

// The folder the build was configured to read them from.
std::string RealLevelsDir();

// Every .bsp file in that folder, sorted by name; empty when there are none.
std::vector<std::string> RealLevelPaths();
