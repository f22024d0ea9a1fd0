// One protection of a level, from the command line's choices to the written
// file: the one entry that the program, its fuzz harness and the in-process
// tests all call. What a run decides (the texinfo classes) and what it sets
// (where messages go) live only as long as the call; the level tables are the
// process's, and ResetProcessState returns them to their state at process
// start.
#pragma once

#include <functional>
#include <string>

// The phases of a run, in their order; the table in pellix_run.cc gives each
// one its name and its step.
enum class PellixPhase {
  kStart,
  kLoadLevel,
  kMergeTexinfos,
  kRemapBrushSides,
  kWriteLevel,
};

// The phase's name in the table, for messages of the harnesses that count
// phases.
const char* PellixPhaseName(PellixPhase phase);

struct PellixOptions {
  std::string input;
  std::string output;  // "-": standard output, with every message on standard error
  bool quiet = false;  // progress is dropped; warnings and errors still appear
  // Ends a run that wrote its level with the figures a batch puts in the
  // level's line (batch_figures.h).
  bool report_figures = false;
  // Called after each phase that ends without a stop, for harnesses that
  // measure what each phase did.
  std::function<void(PellixPhase)> after_phase = nullptr;
};

// The banner that opens a run and the usage texts.
const char* PellixBanner();

// Protects options.input into options.output, phase by phase. Any failure is
// a fatal stop. Returned or stopped, messages go where they went before the
// call.
void ProtectLevel(const PellixOptions& options);
