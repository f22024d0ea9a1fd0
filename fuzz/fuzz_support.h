// What every fuzz target shares: the programs' output is thrown away, and a
// fatal stop (which this build turns into an exception) ends one input.
#pragma once

#include <functional>

void SilenceStandardOutput();

// Runs the phases of one input; returns the exit status a stop asked for, or
// 0 when the phases ran to their end.
int RunUntilStop(const std::function<void()>& phases);
