// The processors a level's run may give its helper threads when a batch runs
// several levels at once: the batch divides the machine among the runs it
// starts and hands each its share through the environment, where whatever
// counts the processors for helpers reads it.
#pragma once

inline constexpr char kProcessorShareVariable[] = "KORVEX_PROCESSORS";

// The processors the variable grants this run, or 0 when it is not set or is
// not a whole number from 1 up.
int ProcessorShare();
