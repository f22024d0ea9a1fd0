// Checks a map that korvex wrote against the level it came from, through the
// compiler-like reader: every brush in its entity in order, every side's
// rebuilt plane on the level's plane moved by the origin, the rebuilt
// projection against the stored one, and the names and surface fields of
// the side's own record. In standard and valve220 a brush writes its skip
// and hint sides last and may leave sides out: its solid must stay within
// 0.01 of the level's, every side the level draws (by the check's own
// clipping of the faces on its plane) must be written, and no side left that
// has no area or is an undrawn near-twin and could go at a growth of 0.01 or
// less.
#pragma once

#include <string>

#include "korvex/dialects/map_dialect.h"
#include "tests/map_reader.h"

struct DialectCheckTotals {
  long sides = 0;
  // Sides whose stored projection the dialect cannot hold (standard only;
  // valve220 must hold every side within 1e-6).
  long not_held = 0;
  double worst_normal = 0;    // largest component difference of a rebuilt normal
  double worst_distance = 0;  // largest difference of a rebuilt distance
  double worst_row = 0;       // largest row difference of a held side over the row's length, or offset difference
  long level_sides = 0;       // sides of the level's brushes that the map writes
  long left_out = 0;          // of those, the sides the map leaves out (standard and valve220)
  double worst_growth = 0;    // farthest a written brush reaches past the level's
};

// Loads the level at level_path into the level tables, reads map_text in
// the form of dialect and adds a test failure for every difference. The
// entities' pairs are held against the level's entity text, read by the
// tests' own reader. korvex_output is what the run printed; its warning must
// count exactly the sides that a dialect of the standard form did not hold.
DialectCheckTotals CheckMapAgainstLevel(const std::string& level_path, const std::string& map_text,
                                        const MapDialect& dialect, const std::string& korvex_output);
