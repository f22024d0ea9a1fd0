#include "pellix/pellix_run.h"

#include "common/output/atomic_output.h"
#include "common/fatal_error.h"
#include "common/message_stream.h"
#include "common/native_path.h"
#include "common/program_version.h"
#include "common/standard_output.h"
#include "level/level_load.h"
#include "level/level_tables.h"
#include "level/level_write.h"
#include "pellix/brush_side_remap.h"
#include "pellix/rewritten_lumps.h"
#include "pellix/texinfo_merge.h"

namespace {

constexpr char kBanner[] =
    "pellix - anti bsp decompiling program version " PROGRAM_VERSION "\n"
    "\n"
    "Keeps one texinfo per set of surface flags for the brush sides of a level.\n"
    "Written by the pellix developers; free to use and share.\n";

// Everything one run holds beyond the level tables. It lives as long as the
// run, so a run that stops leaves nothing of it for the next.
class PellixRun {
 public:
  explicit PellixRun(const PellixOptions& options) {
    SetQuiet(options.quiet);
    if (IsStandardOutputName(options.output.c_str())) SendMessagesToStandardError();
  }
  ~PellixRun() { ResetMessageStream(); }
  PellixRun(const PellixRun&) = delete;
  PellixRun& operator=(const PellixRun&) = delete;

  TexinfoClasses classes;
};

// Both refusals come before anything is read or written. The input and the
// output may name one file, since the level is read whole before the output
// is opened; but standard output sent to the input (">> level.bsp") would
// grow or overwrite the level while it is the one copy.
void RefuseUnusableFiles(const PellixOptions& options) {
  const char* input = options.input.c_str();
  if (IsStandardOutputName(input)) {
    FatalError("refusing to read the level from standard input: a level is read whole from a file, so name it");
  }
  if (IsStandardOutputName(options.output.c_str()) && IsStandardOutputFile(input)) {
    FatalError("refusing to write the level over its own input %s", input);
  }
}

}  // namespace

const char* PellixBanner() { return kBanner; }

void ProtectLevel(const PellixOptions& options) {
  PellixRun run(options);
  PrintProgress("%s", kBanner);
  RefuseUnusableFiles(options);
  // Planned before the level is read, so that a target that cannot be
  // replaced is refused before any work.
  OutputFile output(options.output.c_str(), "wb");
  LoadBSPFile(options.input.c_str(), AfterLastLump::kKeep, kRewrittenLumps);
  MergeTexinfos(run.classes);
  PrintProgress("%5i unique texinfos from %i\n", run.classes.num_leaders, num_texinfo);
  RemapBrushSides(run.classes);
  WriteBSPFile(output);
  output.Finish();
}
