// Writes the loaded level back as map source: one block per entity, holding
// its pairs and then the brushes its model owns (the world's followed by its
// seal fillers, when the run planned any), its area-portal brush and, for
// rotating entities, a generated origin brush.
#pragma once

#include <cstdint>

#include <vector>

#include "korvex/analysis/brush_model.h"
#include "korvex/analysis/brush_side_selection.h"
#include "korvex/dialects/dialect_writer.h"
#include "korvex/writing/map_plan.h"

class OutputSink;

// An area-portal brush (PORTAL_CONTENTS_BIT) is written only inside a
// func_areaportal block, without the bit.

// What a run decided about the map's brushes before writing it; the writer
// and its helper threads only read it.
struct MapContent {
  const BrushOwnership& ownership;   // the brushes of each model
  const BrushSideSelection& sides;   // the brush sides written
  const std::vector<FillerBrush>& fillers;  // written in the world after its own brushes
};

// Writes every entity of entity_table through map in dialect, with the
// brushes content gives each model, and the progress to standard output.
// A reference that leads outside the level's tables ends the run naming the
// function that followed it; CheckLevelReferences stops such a level before
// the map file is made.
void WriteMap(const MapContent& content, DialectWriter& dialect, OutputSink& map);
