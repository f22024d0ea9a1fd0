#include "korvex/korvex_run.h"

#include <iterator>
#include <optional>

#include "common/output/atomic_output.h"
#include "common/output/descriptor_targets.h"
#include "common/fatal_error.h"
#include "common/message_stream.h"
#include "common/native_path.h"
#include "common/program_version.h"
#include "common/run_phases.h"
#include "common/standard_output.h"
#include "entities/entity_table.h"
#include "korvex/analysis/brush_model.h"
#include "korvex/analysis/brush_side_selection.h"
#include "korvex/decompiled_lumps.h"
#include "korvex/dialects/dialect_writer.h"
#include "korvex/analysis/level_check.h"
#include "korvex/writing/map_file.h"
#include "korvex/writing/map_writer.h"
#include "korvex/analysis/seal_fillers.h"
#include "level/level_load.h"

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

// What one run sets and decides beside the process-wide tables, and its
// steps, one per phase. Its end, at the end of the run or on the way out of a
// stop, releases all of it and puts the message settings back.
class KorvexRun {
 public:
  explicit KorvexRun(const KorvexOptions& options)
      : options_(options),
        messages_(IsStandardOutputTarget(options.output), options.quiet),
        dialect_(MakeDialectWriter(options.dialect)) {}
  KorvexRun(const KorvexRun&) = delete;
  KorvexRun& operator=(const KorvexRun&) = delete;

  void Run();

  // An output that would share standard error's file is refused before the
  // banner, so that the refusal is all the run writes there.
  void Start() {
    RefuseStandardErrorTarget(options_.output);
    PrintProgress("%s", kBanner);
    RefuseUnusableFiles(options_.input, options_.output);
    map_.emplace(options_.output.c_str(), kMapFileMode);
  }

  void LoadLevel() {
    PrintProgress("--- LoadBSPFile ---\n");
    LoadBSPFile(options_.input.c_str(), AfterLastLump::kSkip, kDecompiledLumps);
  }

  void ParseEntities() { ParseEntityLump(options_.refuse_includes ? IncludeRule::kRefused : IncludeRule::kAllowed); }

  void DecideBrushOwnership() {
    PrintProgress("--- SetBrushModel ---\n");
    SetBrushModel(ownership_);
  }

  void CheckReferences() { CheckLevelReferences(); }

  void PlanBrushes() {
    if (IsForCompilers(options_.dialect)) sides_ = SelectBrushSides();
    // The fillers go in the world's block: a level without entities has none.
    if (options_.seal && num_entities > 0) fillers_ = PlanSealFillers();
    plan_ = PlanMap(ownership_, fillers_);
  }

  void WriteMapFile() {
    // Opened only now, so a level that fails to load or check leaves an
    // existing map file as it was.
    OutputSink& map = OpenMapFile(*map_);
    WriteMap({plan_, sides_}, *dialect_, map);
    PrintProgress("\n");
    if (options_.seal) PrintProgress("caulk filler brushes added: %zu\n", fillers_.size());
    map_->Finish();
  }

 private:
  const KorvexOptions& options_;
  RunMessageSettings messages_;  // made first, so it is undone last
  BrushOwnership ownership_;
  BrushSideSelection sides_;  // every side until the dialect asks for fewer
  std::vector<FillerBrush> fillers_;
  MapPlan plan_;  // made in the plan phase from the owners and the fillers
  std::unique_ptr<DialectWriter> dialect_;
  // Planned as the run starts, so that a target that cannot be replaced is
  // refused before anything is read; discarded unless finished.
  std::optional<OutputFile> map_;
};

// The phases of a run, in their order: the one list of them.
constexpr RunPhase<KorvexRun, KorvexPhase> kPhases[] = {
    {KorvexPhase::kStart, "start", &KorvexRun::Start},
    {KorvexPhase::kLoadLevel, "load the level", &KorvexRun::LoadLevel},
    {KorvexPhase::kParseEntities, "parse the entity text", &KorvexRun::ParseEntities},
    {KorvexPhase::kBrushOwnership, "decide brush ownership", &KorvexRun::DecideBrushOwnership},
    {KorvexPhase::kCheckReferences, "check the references", &KorvexRun::CheckReferences},
    {KorvexPhase::kPlanBrushes, "choose the brush sides and the seal fillers", &KorvexRun::PlanBrushes},
    {KorvexPhase::kWriteMap, "write the map", &KorvexRun::WriteMapFile},
};
static_assert(PhasesInOrder(kPhases), "row i of the table is phase i");
static_assert(std::size(kPhases) == static_cast<size_t>(KorvexPhase::kWriteMap) + 1, "every phase has a row");

void KorvexRun::Run() { WalkPhases(*this, kPhases, options_.after_phase); }

}  // namespace

const char* KorvexBanner() { return kBanner; }

const char* KorvexPhaseName(KorvexPhase phase) {
  size_t row = static_cast<size_t>(phase);
  return row < std::size(kPhases) ? kPhases[row].name : "no phase";
}

void DecompileLevel(const KorvexOptions& options) { KorvexRun(options).Run(); }
