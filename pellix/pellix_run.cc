#include "pellix/pellix_run.h"

#include <iterator>
#include <optional>

#include "common/batch/batch_figures.h"
#include "common/output/atomic_output.h"
#include "common/output/descriptor_targets.h"
#include "common/fatal_error.h"
#include "common/message_stream.h"
#include "common/program_version.h"
#include "common/run_phases.h"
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

// Both refusals come before anything is read or written. The input and the
// output may name one file, since the level is read whole before the output
// is opened and replaces it whole; but a descriptor open on the input, such
// as standard output sent to it (">> level.bsp", "1<> level.bsp"), would
// grow or overwrite the level while it is the one copy.
void RefuseUnusableFiles(const PellixOptions& options, const OutputName& output) {
  const char* input = options.input.c_str();
  if (IsStandardOutputName(input)) {
    FatalError("refusing to read the level from standard input: a level is read whole from a file, so name it");
  }
  if (WritesThroughADescriptorOnTheInput(output, options.input)) {
    const std::string& named = IsStandardOutputName(options.output.c_str()) ? options.input : options.output;
    FatalError("refusing to write the level over its own input %s", named.c_str());
  }
}

// What one run sets and decides beside the level tables, and its steps, one
// per phase. It lives as long as the run, so a run that stops leaves nothing
// of it for the next, and its end puts the message settings back.
class PellixRun {
 public:
  explicit PellixRun(const PellixOptions& options)
      : options_(options),
        output_name_(LookAtOutputName(options.output)),
        messages_(output_name_.standard_output, options.quiet) {}
  PellixRun(const PellixRun&) = delete;
  PellixRun& operator=(const PellixRun&) = delete;

  void Run();

  // An output that would share standard error's file is refused before the
  // banner, so that the refusal is all the run writes there.
  void Start() {
    RefuseStandardErrorTarget(output_name_);
    PrintProgress("%s", kBanner);
    RefuseUnusableFiles(options_, output_name_);
    // Planned before the level is read, so that a target that cannot be
    // replaced is refused before any work.
    output_.emplace(output_name_, "wb");
  }

  void LoadLevel() { LoadBSPFile(options_.input.c_str(), AfterLastLump::kKeep, kRewrittenLumps); }

  void Merge() {
    MergeTexinfos(classes_);
    PrintProgress("%5i unique texinfos from %i\n", classes_.num_leaders, num_texinfo);
  }

  void Remap() { RemapBrushSides(classes_); }

  void WriteLevel() {
    WriteBSPFile(*output_);
    output_->Finish();
  }

  // The surface-flag classes and the texinfo records they came from.
  void ReportFigures() const {
    PrintBatchFigures(CountText(classes_.num_leaders, "texinfo leader", "texinfo leaders") + " from " +
                      GroupedNumber(num_texinfo));
  }

 private:
  const PellixOptions& options_;
  // Looked at once for the message settings, the refusals and the plan.
  OutputName output_name_;
  RunMessageSettings messages_;  // made before the rest, so it is undone last
  TexinfoClasses classes_;
  std::optional<OutputFile> output_;  // discarded unless finished
};

// The phases of a run, in their order: the one list of them.
constexpr RunPhase<PellixRun, PellixPhase> kPhases[] = {
    {PellixPhase::kStart, "start", &PellixRun::Start},
    {PellixPhase::kLoadLevel, "load the level", &PellixRun::LoadLevel},
    {PellixPhase::kMergeTexinfos, "merge the texinfos", &PellixRun::Merge},
    {PellixPhase::kRemapBrushSides, "remap the brush sides", &PellixRun::Remap},
    {PellixPhase::kWriteLevel, "write the level", &PellixRun::WriteLevel},
};
static_assert(PhasesInOrder(kPhases), "row i of the table is phase i");
static_assert(std::size(kPhases) == static_cast<size_t>(PellixPhase::kWriteLevel) + 1, "every phase has a row");

void PellixRun::Run() {
  WalkPhases(*this, kPhases, options_.after_phase);
  if (options_.report_figures) ReportFigures();
}

}  // namespace

const char* PellixBanner() { return kBanner; }

const char* PellixPhaseName(PellixPhase phase) {
  size_t row = static_cast<size_t>(phase);
  return row < std::size(kPhases) ? kPhases[row].name : "no phase";
}

void ProtectLevel(const PellixOptions& options) { PellixRun(options).Run(); }
