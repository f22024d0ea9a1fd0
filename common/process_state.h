// The process-wide state that runs fill (the level tables, the entity table,
// the tokenizer), and the one reset that returns all of it to its state at
// process start, for harnesses that make many runs in one process: the fuzz
// targets, the in-process tests, the out-of-memory test.
#pragma once

// Each module that holds such state adds the function that returns it to its
// start when the program starts, from the file that defines the state, so a
// program carries the reset of exactly the state it links and this file names
// none of the modules above it.
using StateReset = void (*)();

// Returns true, so that a module can add its reset in the initializer of a
// constant of its own.
bool AddProcessStateReset(StateReset reset);

// Runs every reset added, in the order they were added. What one run sets
// beyond this state (where messages go, an open output) is undone by the run
// itself when it ends.
void ResetProcessState();
