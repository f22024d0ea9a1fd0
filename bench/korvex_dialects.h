// The map dialects of the korvex being timed, asked of the program itself
// (its help names them, the default marked), so that the benchmark times
// every dialect the program knows without a list of its own and without
// linking the decompiler into the timer.
#pragma once

#include <string>
#include <vector>

// The dialects korvex writes with --format besides its default, in the
// order its help lists them. A help without that line ends the benchmark.
std::vector<std::string> KorvexDialectsBesideTheDefault(const std::string& korvex);
