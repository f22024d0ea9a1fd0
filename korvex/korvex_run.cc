#include "korvex/korvex_run.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <system_error>

#include "common/batch/batch_figures.h"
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

// True when the file at path is a regular file that begins as a level does:
// the magic word and the version, both little-endian. A pipe or a device is
// never read, so nothing waits on it or loses what it holds.
bool IsLevelFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(PathFromUtf8(path), error)) return false;
  std::FILE* file = OpenNativeFile(path.c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char start[8] = {};
  bool read = std::fread(start, 1, sizeof start, file) == sizeof start;
  std::fclose(file);
  const unsigned char level_start[8] = {'T', 'V', 'L', 'K', LEVEL_VERSION, 0, 0, 0};
  static_assert(LEVEL_MAGIC == ('T' | ('V' << 8) | ('L' << 16) | ('K' << 24)) && LEVEL_VERSION < 256);
  return read && std::memcmp(start, level_start, sizeof start) == 0;
}

// The name a map of input would usually have: its last suffix made ".map".
std::string MapNameFor(const std::string& input) {
  size_t name_start = input.find_last_of("/\\");
  size_t dot = input.rfind('.');
  bool has_suffix = dot != std::string::npos && (name_start == std::string::npos || dot > name_start + 1);
  return (has_suffix ? input.substr(0, dot) : input) + ".map";
}

// The refusals come before anything is read or written. Standard output sent
// to the input (">> level.bsp") counts as writing over it, and a map written
// over another level (two levels dropped on the program) loses that level.
void RefuseUnusableFiles(const std::string& input, const std::string& output) {
  if (IsStandardOutputName(input.c_str())) {
    FatalError("refusing to read the level from standard input: a level is read whole from a file, so name it");
  }
  if (IsOwnInput(input, output)) {
    if (IsStandardOutputName(output.c_str())) {
      FatalError("refusing to write the map over its own input: standard output is %s", input.c_str());
    }
    FatalError("refusing to write the map over its own input: the output %s is the input %s", output.c_str(),
               input.c_str());
  }
  if (!IsStandardOutputName(output.c_str()) && IsLevelFile(output)) {
    FatalError("refusing to replace the level %s with a map: name a map file (korvex %s %s), or decompile "
               "several levels at once with -d DIR",
               output.c_str(), input.c_str(), MapNameFor(input).c_str());
  }
}

// What one run sets and decides beside the process-wide tables, and its
// steps, one per phase. Its end, at the end of the run or on the way out of a
// stop, releases all of it and puts the message settings back.
class KorvexRun {
 public:
  explicit KorvexRun(const KorvexOptions& options)
      : options_(options),
        output_name_(LookAtOutputName(options.output)),
        messages_(output_name_.standard_output, options.quiet),
        dialect_(MakeDialectWriter(options.dialect)) {}
  KorvexRun(const KorvexRun&) = delete;
  KorvexRun& operator=(const KorvexRun&) = delete;

  void Run();

  // An output that would share standard error's file is refused before the
  // banner, so that the refusal is all the run writes there.
  void Start() {
    RefuseStandardErrorTarget(output_name_);
    PrintProgress("%s", kBanner);
    RefuseUnusableFiles(options_.input, options_.output);
    map_.emplace(output_name_, kMapFileMode);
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
    if (options_.seal) PrintProgress("caulk filler brushes added: %i\n", static_cast<int>(fillers_.size()));
    map_->Finish();
  }

  // The level's brushes and brush sides, the sides the dialect left out of
  // the map, and the fillers it added.
  void ReportFigures() const {
    PrintBatchFigures(CountText(num_brushes, "brush", "brushes") + ", " +
                      CountText(num_brush_sides, "side", "sides") + " (" + GroupedNumber(sides_.LeftOutCount()) +
                      " left out), " + CountText(static_cast<long long>(fillers_.size()), "filler", "fillers"));
  }

 private:
  const KorvexOptions& options_;
  // Looked at once for the message settings, the refusals and the plan.
  OutputName output_name_;
  RunMessageSettings messages_;  // made before the rest, so it is undone last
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

void KorvexRun::Run() {
  WalkPhases(*this, kPhases, options_.after_phase);
  if (options_.report_figures) ReportFigures();
}

}  // namespace

const char* KorvexBanner() { return kBanner; }

const char* KorvexPhaseName(KorvexPhase phase) {
  size_t row = static_cast<size_t>(phase);
  return row < std::size(kPhases) ? kPhases[row].name : "no phase";
}

void DecompileLevel(const KorvexOptions& options) { KorvexRun(options).Run(); }
