// What a level's run that a batch started tells the batch beside its
// messages: one line of figures, the last thing the run prints, which the
// batch puts in the level's line. Asked for with an option of the batch's
// own, which the help leaves out.
#pragma once

#include <string>

inline constexpr char kBatchFiguresOption[] = "--batch-figures";

// "2,256": digits in groups of three.
std::string GroupedNumber(long long count);

// A count and its noun: "1 brush", "2,256 sides".
std::string CountText(long long count, const char* one, const char* many);

// Prints figures ("305 brushes, 2,256 sides (415 left out), 0 fillers") as
// the run's figures line, where the run's messages go.
void PrintBatchFigures(const std::string& figures);

// Splits a run's standard output into its messages and the figures of its
// last line; false when that line holds none.
bool TakeBatchFigures(std::string& output, std::string* figures);
