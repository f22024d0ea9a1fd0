#include "korvex/writing/map_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/process_state.h"
#include "common/output/output_sink.h"
#include "entities/entity_table.h"
#include "korvex/analysis/brush_model.h"
#include "korvex/analysis/level_check.h"
#include "testing/captured_output.h"
#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"

namespace {

// The writer's inputs for level, straight into the tables: the records, the
// entity table and the ownership, with no reference check.
BrushOwnership WriterInputs(const TestLevel& level) {
  ResetProcessState();
  LoadIntoTables(level);
  BrushOwnership ownership;
  StdoutOf([&] {
    ParseEntityLump();
    SetBrushModel(ownership);
  });
  return ownership;
}

const std::vector<FillerBrush> kNoFillers;

// What WriteMap writes to the map, every brush side written, from the plan
// made for ownership.
std::string MapTextOf(const BrushOwnership& ownership, DialectWriter& dialect) {
  MapPlan plan = PlanMap(ownership, kNoFillers);
  return TextWrittenTo([&](std::FILE* stream) {
    OutputSink map(stream);
    WriteMap({plan, BrushSideSelection{}}, dialect, map);
  });
}

// What WriteMap writes to the map and prints, in dialect.
std::string MapOf(const BrushOwnership& ownership, const MapDialect& dialect, std::string* printed = nullptr) {
  std::unique_ptr<DialectWriter> writer = MakeDialectWriter(dialect);
  std::string map;
  std::string output = StdoutOf([&] { map = MapTextOf(ownership, *writer); });
  if (printed != nullptr) *printed = output;
  return map;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct BadReferenceCase {
  const char* name;
  std::function<void(TestLevel&)> damage;
  const char* dialect;
  const char* message;  // after the frame
};

// The sample level has 96 planes, 6 texinfo records and 96 brush sides; its
// first brush is sides 0 to 5, the second 6 to 11.
const BadReferenceCase kBadReferences[] = {
    {"texinfo past the records, classic", [](TestLevel& l) { l.brushsides[3].texinfo = 6; }, "classic",
     "WriteSideTexture: texinfo 6 is outside the level's 6 texinfo records"},
    {"texinfo past the records, standard", [](TestLevel& l) { l.brushsides[3].texinfo = 6; }, "standard",
     "WriteStandardSideTexture: texinfo 6 is outside the level's 6 texinfo records"},
    {"texinfo past the records, valve220", [](TestLevel& l) { l.brushsides[3].texinfo = 6; }, "valve220",
     "WriteValve220SideTexture: texinfo 6 is outside the level's 6 texinfo records"},
    {"texinfo past the table", [](TestLevel& l) { l.brushsides[0].texinfo = 32767; }, "classic",
     "WriteSideTexture: texinfo 32767 is outside the level's 6 texinfo records"},
    {"negative texinfo other than none", [](TestLevel& l) { l.brushsides[5].texinfo = -2; }, "valve220",
     "WriteValve220SideTexture: texinfo -2 is outside the level's 6 texinfo records"},
    {"plane past the planes", [](TestLevel& l) { l.brushsides[2].plane_index = 96; }, "classic",
     "WriteMap: plane 96 is outside the level's 96 planes"},
    {"plane past the table", [](TestLevel& l) { l.brushsides[2].plane_index = 65535; }, "standard",
     "WriteMap: plane 65535 is outside the level's 96 planes"},
    {"side range past the sides", [](TestLevel& l) { l.brushes[1].first_side = 94; }, "classic",
     "WriteMap: brush side 96 is outside the level's 96 brush sides"},
    {"side range before the sides", [](TestLevel& l) { l.brushes[1].first_side = -1; }, "valve220",
     "WriteMap: brush side -1 is outside the level's 96 brush sides"},
};

// The driver checks the references before the map file is made; without that
// check the writer still reads no storage outside the loaded records.
TEST(WriteMap, ABadReferenceStopsTheWriterEvenWithoutTheUpFrontCheck) {
  for (const BadReferenceCase& test : kBadReferences) {
    SCOPED_TRACE(test.name);
    TestLevel level = SampleLevel();
    test.damage(level);
    BrushOwnership ownership = WriterInputs(level);
    EXPECT_NE(StdoutOfStop(CheckLevelReferences).find(std::string(kErrorFrame) + "CheckLevelReferences: "),
              std::string::npos);

    const MapDialect* dialect = MapDialectNamed(test.dialect);
    ASSERT_NE(dialect, nullptr) << test.dialect;
    std::unique_ptr<DialectWriter> writer = MakeDialectWriter(*dialect);
    std::string printed =
        StdoutOfStop([&] { MapTextOf(ownership, *writer); });
    EXPECT_TRUE(EndsWith(printed, std::string(kErrorFrame) + test.message + "\n")) << printed;
  }
  ResetProcessState();
}

// Everything a map depends on starts afresh in PlanMap and WriteMap, so a second map
// written in the same process hands the area-portal brush to the same entity
// and prints the same lines.
TEST(WriteMap, ASecondMapInOneProcessComesOutTheSame) {
  for (const MapDialect* dialect : MapDialects()) {
    SCOPED_TRACE(dialect->name);
    BrushOwnership ownership = WriterInputs(SampleLevel());
    std::string first_output;
    std::string first_map = MapOf(ownership, *dialect, &first_output);
    std::string second_output;
    std::string second_map = MapOf(ownership, *dialect, &second_output);
    EXPECT_EQ(second_output, first_output);
    EXPECT_EQ(second_map, first_map);
    EXPECT_EQ(first_output.find("Warning: areaportal"), std::string::npos) << first_output;
    EXPECT_NE(first_map.find("common/areaportal"), std::string::npos);
  }
  ResetProcessState();
}

}  // namespace
