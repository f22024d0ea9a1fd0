// One korvex run: the decompiler's phases in order, from the level file to
// the finished map, for the program, its fuzz target and the tests alike.
// What a run decides (brush ownership, the brush sides written, the seal
// fillers, the dialect's tables, the map plan, the open map file) lives only
// as long as the run; the level tables and the entity table are the
// process's and are reset in one call.
#pragma once

#include <functional>
#include <string>

#include "korvex/dialects/map_dialect.h"

// The banner every run prints first, which the help text shows too.
const char* KorvexBanner();

// The phases of a run, in their order.
enum class KorvexPhase { kLoadLevel, kParseEntities, kBrushOwnership, kCheckReferences, kPlanBrushes, kWriteMap };

struct KorvexOptions {
  std::string input;   // the level file
  std::string output;  // the map file, or "-" for standard output
  MapDialect dialect = DefaultMapDialect();
  bool quiet = false;            // print only warnings and errors
  bool refuse_includes = false;  // every $include in the entity text stops the run
  // The world also gets caulk brushes for the solid space of its tree that
  // its brushes leave open. Meant for the dialects written for compilers.
  bool seal = false;
  // Called after each phase that ends without a stop, for harnesses that
  // measure what each phase did.
  std::function<void(KorvexPhase)> after_phase;
};

// Decompiles options.input into options.output: the banner, the refusals of
// unusable file names, then load, entity text, ownership, reference check,
// the brush sides written and the seal fillers, and map. A fatal stop ends
// it through FatalError; the map file is then left as it was before the run.
void DecompileLevel(const KorvexOptions& options);

// Returns the process-wide tables a run fills (the level tables, the entity
// table, the tokenizer, the message settings) to their state at process
// start, releasing what a stopped run still held, for processes that
// decompile many levels.
void ResetKorvexRun();
