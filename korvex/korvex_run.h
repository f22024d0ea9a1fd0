// One korvex run: the decompiler's phases in order, from the level file to
// the finished map, for the program, its fuzz target and the tests alike.
// What a run decides (brush ownership, the brush sides written, the seal
// fillers, the dialect's tables) and what it sets (where messages go) live
// only as long as the run; the map plan lives inside the writer's call, and
// the map file is the writer's stream, which the run forgets on the way out
// of a stop that closed and removed it. The level tables, the entity table and
// the tokenizer are the process's; ResetProcessState returns them to their
// state at process start.
#pragma once

#include <functional>
#include <string>

#include "korvex/dialects/map_dialect.h"

// The banner every run prints first, which the help text shows too.
const char* KorvexBanner();

// The phases of a run, in their order; the table in korvex_run.cc gives each
// one its name and its step.
enum class KorvexPhase {
  kStart,
  kLoadLevel,
  kParseEntities,
  kBrushOwnership,
  kCheckReferences,
  kPlanBrushes,
  kWriteMap,
};

// The phase's name in the table, for messages of the harnesses that count
// phases.
const char* KorvexPhaseName(KorvexPhase phase);

struct KorvexOptions {
  std::string input;   // the level file
  std::string output;  // the map file, or "-" for standard output
  MapDialect dialect = DefaultMapDialect();
  bool quiet = false;            // print only warnings and errors
  bool refuse_includes = false;  // every $include in the entity text stops the run
  // The world also gets caulk brushes for the solid space of its tree that
  // its brushes leave open. Meant for the dialects written for compilers.
  bool seal = false;
  // Ends a run that wrote its map with the figures a batch puts in the
  // level's line (batch_figures.h).
  bool report_figures = false;
  // Called after each phase that ends without a stop, for harnesses that
  // measure what each phase did.
  std::function<void(KorvexPhase)> after_phase;
};

// Decompiles options.input into options.output, phase by phase. A fatal stop
// ends it through FatalError; the map file is then left as it was before the
// run. Returned or stopped, messages go where they went before the call.
void DecompileLevel(const KorvexOptions& options);
