// Writes the loaded level back as map source: one block per entity, holding
// its pairs and then the brushes its model owns (the world's followed by its
// seal fillers, when the run planned any), its area-portal brush and, for
// rotating entities, a generated origin brush.
#pragma once

#include "korvex/analysis/brush_side_selection.h"
#include "korvex/dialects/dialect_writer.h"
#include "korvex/writing/map_plan.h"

class OutputSink;

// An area-portal brush (PORTAL_CONTENTS_BIT) is written only inside a
// func_areaportal block, without the bit.

// What a run decided about the map before writing it; the writer and its
// helper threads only read it.
struct MapContent {
  const MapPlan& plan;              // every entity's block and brush blocks, in map order
  const BrushSideSelection& sides;  // the brush sides written
};

// Writes every entity of the plan through map in dialect, and the progress
// and warnings to the message stream. A reference that leads outside the
// level's tables ends the run naming the function that followed it;
// CheckLevelReferences stops such a level before the map file is made.
void WriteMap(const MapContent& content, DialectWriter& dialect, OutputSink& map);
