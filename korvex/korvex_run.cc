#include "korvex/korvex_run.h"

#include "common/output/atomic_output.h"
#include "common/fatal_error.h"
#include "common/message_stream.h"
#include "common/native_path.h"
#include "common/program_version.h"
#include "common/standard_output.h"
#include "entities/entity_table.h"
#include "entities/script_tokenizer.h"
#include "korvex/analysis/brush_model.h"
#include "korvex/analysis/brush_side_selection.h"
#include "korvex/decompiled_lumps.h"
#include "korvex/dialects/dialect_writer.h"
#include "korvex/analysis/level_check.h"
#include "korvex/writing/map_file.h"
#include "korvex/writing/map_writer.h"
#include "korvex/analysis/seal_fillers.h"
#include "level/level_load.h"
#include "level/level_tables.h"

namespace {

constexpr char kBanner[] =
    "korvex - .bsp to .map decompiler version " PROGRAM_VERSION "\n"
    "\n"
    "Rebuilds the entities and brushes of a compiled level as map source.\n"
    "Written by the korvex developers; free to use and share.\n"
    "\n";

bool IsOwnInput(const std::string& input, const std::string& output) {
  if (IsStandardOutputName(output.c_str())) return IsStandardOutputFile(input.c_str());
  return AreSameFile(input.c_str(), output.c_str());
}

// Both refusals come before anything is read or written. Standard output sent
// to the input (">> level.bsp") counts as writing over it.
void RefuseUnusableFiles(const std::string& input, const std::string& output) {
  if (IsStandardOutputName(input.c_str())) {
    FatalError("refusing to read the level from standard input: a level is read whole from a file, so name it");
  }
  if (IsOwnInput(input, output)) {
    const std::string& named = IsStandardOutputName(output.c_str()) ? input : output;
    FatalError("refusing to write the map over its own input %s", named.c_str());
  }
}

// What one run decides beside the process-wide tables. Its end, at the end
// of the run or on the way out of a stop, releases all of it.
class KorvexRun {
 public:
  explicit KorvexRun(const KorvexOptions& options)
      : options_(options), dialect_(MakeDialectWriter(options.dialect)), map_(options.output.c_str(), kMapFileMode) {}
  KorvexRun(const KorvexRun&) = delete;
  KorvexRun& operator=(const KorvexRun&) = delete;

  void Run() {
    PrintProgress("--- LoadBSPFile ---\n");
    LoadBSPFile(options_.input.c_str(), AfterLastLump::kSkip, kDecompiledLumps);
    Done(KorvexPhase::kLoadLevel);
    ParseEntityLump();
    Done(KorvexPhase::kParseEntities);

    PrintProgress("--- SetBrushModel ---\n");
    SetBrushModel(ownership_);
    Done(KorvexPhase::kBrushOwnership);
    CheckLevelReferences();
    Done(KorvexPhase::kCheckReferences);
    if (IsForCompilers(options_.dialect)) sides_ = SelectBrushSides();
    if (options_.seal) fillers_ = PlanSealFillers();
    Done(KorvexPhase::kPlanBrushes);

    // Opened only now, so a level that fails to load or check leaves an
    // existing map file as it was.
    OutputSink& map = OpenMapFile(map_);
    WriteMap({ownership_, sides_, fillers_}, *dialect_, map);
    PrintProgress("\n");
    map_.Finish();
    Done(KorvexPhase::kWriteMap);
  }

 private:
  void Done(KorvexPhase phase) const {
    if (options_.after_phase) options_.after_phase(phase);
  }

  const KorvexOptions& options_;
  BrushOwnership ownership_;
  BrushSideSelection sides_;  // every side until the dialect asks for fewer
  std::vector<FillerBrush> fillers_;
  std::unique_ptr<DialectWriter> dialect_;
  // Planned as the run starts, so that a target that cannot be replaced is
  // refused before anything is read; discarded unless finished.
  OutputFile map_;
};

}  // namespace

const char* KorvexBanner() { return kBanner; }

void DecompileLevel(const KorvexOptions& options) {
  SetQuiet(options.quiet);
  if (IsStandardOutputName(options.output.c_str())) SendMessagesToStandardError();
  SetIncludesRefused(options.refuse_includes);
  PrintProgress("%s", kBanner);
  RefuseUnusableFiles(options.input, options.output);
  KorvexRun(options).Run();
}

void ResetKorvexRun() {
  ClearLevelTables();
  ClearEntityTable();
  ResetScriptTokenizer();
  ResetMessageStream();
}
