#include "korvex/analysis/seal_fillers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "common/fatal_error.h"
#include "geometry/convex_polytope.h"
#include "geometry/plane_rules.h"
#include "korvex/analysis/brush_side_selection.h"
#include "level/level_access.h"
#include "level/level_tables.h"

namespace {

// The tests the search has made so far; one more than it may make ends the
// run. Counted, not timed, so that every host ends at the same test.
class TestBudget {
 public:
  int64_t spent() const { return spent_; }
  void Spend(size_t tests) {
    spent_ += static_cast<int64_t>(tests);
    if (spent_ > MAX_SEAL_PLANE_TESTS) {
      FatalError("PlanSealFillers: sealing the world takes more than %lld tests of a point against a plane "
                 "(MAX_SEAL_PLANE_TESTS)",
                 static_cast<long long>(MAX_SEAL_PLANE_TESTS));
    }
  }

 private:
  int64_t spent_ = 0;
};

void ChargedClipInto(const SolidPolygon& polygon, const SolidPlane& plane, TestBudget& budget, SolidPolygon& kept) {
  budget.Spend(polygon.size());
  ClipPolygonBehindInto(polygon, plane, kept);
}

// What FacePolygonsOf gives, each corner clipped charged as a test. Every
// face's clips trade their storage with one room, as FacePolygonsOf's do.
std::vector<SolidPolygon> ChargedPolygonsOf(const std::vector<SolidPlane>& planes, TestBudget& budget) {
  std::vector<SolidPolygon> polygons(planes.size());
  SolidPolygon clipped;
  clipped.reserve(planes.size() + 4);
  for (size_t i = 0; i < planes.size(); ++i) {
    SolidPolygon& polygon = polygons[i];
    polygon.reserve(planes.size() + 4);
    BaseSquareInto(planes[i], polygon);
    for (size_t j = 0; j < planes.size() && !polygon.empty(); ++j) {
      if (j == i) continue;
      ChargedClipInto(polygon, planes[j], budget, clipped);
      polygon.swap(clipped);
    }
  }
  return polygons;
}

// An axis-aligned box, empty until a point is added.
struct Box {
  SolidPoint mins = {{INFINITY, INFINITY, INFINITY}};
  SolidPoint maxs = {{-INFINITY, -INFINITY, -INFINITY}};
  bool Empty() const { return !(mins.v[0] <= maxs.v[0]); }
  void Add(const SolidPoint& p) {
    for (int i = 0; i < 3; ++i) {
      mins.v[i] = std::min(mins.v[i], p.v[i]);
      maxs.v[i] = std::max(maxs.v[i], p.v[i]);
    }
  }
  void Add(const std::vector<SolidPolygon>& polygons) {
    for (const SolidPolygon& polygon : polygons) {
      for (const SolidPoint& p : polygon) Add(p);
    }
  }
  // Whether inner lies within this box grown by slack.
  bool Holds(const Box& inner, SolidReal slack) const {
    for (int i = 0; i < 3; ++i) {
      if (!(inner.mins.v[i] >= mins.v[i] - slack && inner.maxs.v[i] <= maxs.v[i] + slack)) return false;
    }
    return true;
  }
};

// A solid rebuilt from its planes ends at the squares its faces start from
// where it is unbounded; such a solid has no bounds.
bool IsBounded(const Box& box) {
  for (int i = 0; i < 3; ++i) {
    if (!(std::fabs(box.mins.v[i]) < kSolidReach / 2 && std::fabs(box.maxs.v[i]) < kSolidReach / 2)) return false;
  }
  return !box.Empty();
}

// A convex cell of the tree: each plane that bounds it with its polygon on
// the cell, and the level plane it came from, facing out of the cell.
struct Cell {
  std::vector<LevelPlane> sources;
  std::vector<SolidPlane> planes;
  std::vector<SolidPolygon> polygons;
  bool Empty() const { return planes.size() < static_cast<size_t>(kFewestSides); }
};

// The nearest float on the inside of the bound, so that the cell stays
// within the box it is cut from.
float FloatAtMost(double value) {
  float rounded = static_cast<float>(value);
  return rounded > value ? std::nextafter(rounded, -INFINITY) : rounded;
}

Cell BoundsCell(const Box& box, TestBudget& budget) {
  Cell cell;
  const LevelPlane faces[6] = {{{1, 0, 0}, FloatAtMost(box.maxs.v[0]), 0},  {{-1, 0, 0}, FloatAtMost(-box.mins.v[0]), 0},
                               {{0, 1, 0}, FloatAtMost(box.maxs.v[1]), 0},  {{0, -1, 0}, FloatAtMost(-box.mins.v[1]), 0},
                               {{0, 0, 1}, FloatAtMost(box.maxs.v[2]), 0},  {{0, 0, -1}, FloatAtMost(-box.mins.v[2]), 0}};
  for (const LevelPlane& plane : faces) {
    cell.sources.push_back(plane);
    cell.planes.push_back(SolidPlaneOf(plane.normal, plane.distance));
  }
  cell.polygons = ChargedPolygonsOf(cell.planes, budget);
  return cell;
}

// The part of cell behind plane: each face clipped to it, faces that vanish
// dropped, and the plane's own polygon on the cell added. The part takes
// room for one face more than the cell has, and the plane's polygon trades
// its storage with one room as it is clipped.
Cell SplitCell(const Cell& cell, const LevelPlane& source, TestBudget& budget) {
  Cell part;
  SolidPlane plane = SolidPlaneOf(source.normal, source.distance);
  size_t faces = cell.planes.size();
  part.sources.reserve(faces + 1);
  part.planes.reserve(faces + 1);
  part.polygons.reserve(faces + 1);
  SolidPolygon clipped;
  for (size_t i = 0; i < faces; ++i) {
    ChargedClipInto(cell.polygons[i], plane, budget, clipped);
    if (clipped.empty()) continue;
    part.sources.push_back(cell.sources[i]);
    part.planes.push_back(cell.planes[i]);
    part.polygons.push_back(std::move(clipped));
    clipped = SolidPolygon();
  }
  if (part.planes.empty()) return part;
  SolidPolygon face;
  face.reserve(faces + 4);
  clipped.reserve(faces + 4);
  BaseSquareInto(plane, face);
  for (size_t i = 0; i < faces && !face.empty(); ++i) {
    ChargedClipInto(face, cell.planes[i], budget, clipped);
    face.swap(clipped);
  }
  if (!face.empty()) {
    part.sources.push_back(source);
    part.planes.push_back(plane);
    part.polygons.push_back(std::move(face));
  }
  if (part.Empty()) part = Cell{};
  return part;
}

// The plane a filler loses next, or planes.size() for none: the narrowest
// face below kNoAreaWidth, which bounds nothing; else, of the first two
// near-twins, which a compiler takes for one plane, the one with the smaller
// face. The other then bounds the filler within a sliver of where both did.
size_t PlaneToDrop(const std::vector<LevelPlane>& sources, const std::vector<SolidPolygon>& polygons,
                   TestBudget& budget) {
  size_t narrowest = sources.size();
  SolidReal narrowest_width = kNoAreaWidth;
  for (size_t i = 0; i < sources.size(); ++i) {
    SolidReal width = PolygonWidth(polygons[i]);
    if (width < narrowest_width) {
      narrowest = i;
      narrowest_width = width;
    }
  }
  if (narrowest != sources.size()) return narrowest;
  for (size_t i = 0; i < sources.size(); ++i) {
    budget.Spend(sources.size() - i);
    for (size_t j = i + 1; j < sources.size(); ++j) {
      if (AreNearTwins(sources[i], sources[j])) return PolygonArea(polygons[j]) > PolygonArea(polygons[i]) ? i : j;
    }
  }
  return sources.size();
}

void AddFiller(const Cell& cell, TestBudget& budget, std::vector<FillerBrush>& fillers) {
  Cell filler = cell;
  while (filler.sources.size() >= static_cast<size_t>(kFewestSides)) {
    size_t drop = PlaneToDrop(filler.sources, filler.polygons, budget);
    if (drop == filler.sources.size()) break;
    filler.sources.erase(filler.sources.begin() + static_cast<std::ptrdiff_t>(drop));
    filler.planes.erase(filler.planes.begin() + static_cast<std::ptrdiff_t>(drop));
    filler.polygons = ChargedPolygonsOf(filler.planes, budget);
  }
  if (filler.sources.size() >= static_cast<size_t>(kFewestSides)) fillers.push_back({std::move(filler.sources)});
}

// The solid that a run of brush sides bounds, every plane of unit length,
// as the search needs it, built when a leaf first lists a solid brush with
// those sides. Brushes may share their sides (a level may list one run of
// sides for many brushes); such brushes share one solid, built once, and
// each of them is charged the tests its own build would have made, so that
// the budget runs out where it would.
struct SideSolid {
  std::vector<SolidPlane> planes;
  // The bounds of the solid with every plane moved out by kCoveredReach:
  // a cell that a brush covers lies within them.
  Box reach;
  int64_t reach_tests = 0;
  // The bounds of the solid itself, made when the world's bounds first ask.
  bool bounds_made = false;
  Box bounds;
  int64_t bounds_tests = 0;
  // The leaf visit in which a brush with this solid was last tried, and
  // what the test of its cover spent then: it found none, or the visit
  // would have ended.
  uint32_t last_visit = 0;
  int64_t cover_tests = 0;
};

class SealSearch {
 public:
  SealSearch()
      : brush_solids_(static_cast<size_t>(num_brushes), kNotBuilt),
        first_with_sides_(FirstBrushesWithTheirSides()),
        side_solids_(static_cast<size_t>(num_brushes), kNotBuilt),
        last_visit_(static_cast<size_t>(num_brushes), 0) {}

  TestBudget budget;

  // The bounds of the solid brushes that the leaves of the world's tree
  // list, rebuilt from their planes. Each node and leaf is entered once.
  Box WorldBrushBounds(int32_t root) {
    Box bounds;
    std::vector<uint8_t> node_seen(static_cast<size_t>(num_nodes), 0);
    std::vector<uint8_t> leaf_seen(static_cast<size_t>(num_leafs), 0);
    std::vector<uint8_t> brush_seen(static_cast<size_t>(num_brushes), 0);
    std::vector<int32_t> pending = {root};
    while (!pending.empty()) {
      int32_t reference = pending.back();
      pending.pop_back();
      if (reference >= 0) {
        if (!IsLoadedIndex(reference, num_nodes, nodes.size()) || node_seen[static_cast<size_t>(reference)]) continue;
        node_seen[static_cast<size_t>(reference)] = 1;
        pending.push_back(nodes[static_cast<size_t>(reference)].children[1]);
        pending.push_back(nodes[static_cast<size_t>(reference)].children[0]);
        continue;
      }
      int64_t leaf_index = -1 - int64_t{reference};
      if (!IsLoadedIndex(leaf_index, num_leafs, leafs.size()) || leaf_seen[static_cast<size_t>(leaf_index)]) continue;
      leaf_seen[static_cast<size_t>(leaf_index)] = 1;
      const LevelLeaf& leaf = leafs[static_cast<size_t>(leaf_index)];
      for (int32_t k = leaf.first_leaf_brush; k < leaf.first_leaf_brush + leaf.leaf_brush_count; ++k) {
        budget.Spend(1);
        if (!IsLoadedIndex(k, num_leaf_brushes, leafbrushes.size())) break;
        int32_t b = leafbrushes[static_cast<size_t>(k)];
        if (!IsLoadedIndex(b, num_brushes, brushes.size()) || brush_seen[static_cast<size_t>(b)]) continue;
        brush_seen[static_cast<size_t>(b)] = 1;
        SideSolid* solid = Brush(b);
        if (solid == nullptr) continue;
        const Box& solid_bounds = BoundsOf(*solid);
        if (IsBounded(solid_bounds)) {
          bounds.Add(solid_bounds.mins);
          bounds.Add(solid_bounds.maxs);
        }
      }
    }
    return bounds;
  }

  // Whether one solid brush that the leaf lists covers the cell. A brush
  // listed again is not tried again, and one whose bounds do not hold the
  // cell's is not tried at all.
  bool LeafIsCovered(const LevelLeaf& leaf, const Cell& cell) {
    Box cell_bounds;
    cell_bounds.Add(cell.polygons);
    ++visit_;
    for (int32_t k = leaf.first_leaf_brush; k < leaf.first_leaf_brush + leaf.leaf_brush_count; ++k) {
      budget.Spend(1);
      if (!IsLoadedIndex(k, num_leaf_brushes, leafbrushes.size())) return false;
      int32_t b = leafbrushes[static_cast<size_t>(k)];
      if (!IsLoadedIndex(b, num_brushes, brushes.size()) || last_visit_[static_cast<size_t>(b)] == visit_) continue;
      last_visit_[static_cast<size_t>(b)] = visit_;
      SideSolid* solid = Brush(b);
      // Rounding aside, a cell within kCoveredReach of every plane lies
      // within the bounds of the brush grown so.
      if (solid == nullptr || !solid->reach.Holds(cell_bounds, 1e-6)) continue;
      if (solid->last_visit == visit_) {
        budget.Spend(static_cast<size_t>(solid->cover_tests));
        continue;
      }
      int64_t before = budget.spent();
      if (Covers(*solid, cell)) return true;
      solid->last_visit = visit_;
      solid->cover_tests = budget.spent() - before;
    }
    return false;
  }

 private:
  static constexpr int32_t kNotBuilt = -2;
  static constexpr int32_t kNoSolid = -1;

  // For each brush, the first brush with the same run of sides.
  static std::vector<int32_t> FirstBrushesWithTheirSides() {
    auto sides_of = [](int32_t b) {
      const LevelBrush& brush = brushes[static_cast<size_t>(b)];
      return std::pair<int32_t, int32_t>(brush.first_side, brush.side_count);
    };
    std::vector<int32_t> order(static_cast<size_t>(num_brushes));
    for (int32_t b = 0; b < num_brushes; ++b) order[static_cast<size_t>(b)] = b;
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return sides_of(a) != sides_of(b) ? sides_of(a) < sides_of(b) : a < b;
    });
    std::vector<int32_t> first(static_cast<size_t>(num_brushes));
    for (size_t i = 0; i < order.size(); ++i) {
      bool starts_run = i == 0 || sides_of(order[i]) != sides_of(order[i - 1]);
      first[static_cast<size_t>(order[i])] = starts_run ? order[i] : first[static_cast<size_t>(order[i - 1])];
    }
    return first;
  }

  // The solid of a solid brush with sides, or null for any other brush and
  // for one with a plane that is not of unit length. Pointers into solids_
  // last until the next call.
  SideSolid* Brush(int32_t b) {
    int32_t& index = brush_solids_[static_cast<size_t>(b)];
    if (index == kNotBuilt) index = SolidOfBrush(b);
    return index == kNoSolid ? nullptr : &solids_[static_cast<size_t>(index)];
  }

  int32_t SolidOfBrush(int32_t b) {
    const LevelBrush& brush = brushes[static_cast<size_t>(b)];
    if (!(brush.contents & kSolidContents) || brush.side_count <= 0) return kNoSolid;
    int32_t& shared = side_solids_[static_cast<size_t>(first_with_sides_[static_cast<size_t>(b)])];
    if (shared == kNotBuilt) {
      shared = BuildSolid(brush);
    } else if (shared != kNoSolid) {
      budget.Spend(static_cast<size_t>(solids_[static_cast<size_t>(shared)].reach_tests));
    }
    return shared;
  }

  int32_t BuildSolid(const LevelBrush& brush) {
    SideSolid solid;
    std::vector<SolidPlane> grown;
    for (int32_t s = brush.first_side; s < brush.first_side + brush.side_count; ++s) {
      const LevelPlane& level_plane = PlaneAt(BrushSideAt(s, "PlanSealFillers").plane_index, "PlanSealFillers");
      if (!IsUnitPlane(level_plane.normal, level_plane.distance)) return kNoSolid;
      solid.planes.push_back(SolidPlaneOf(level_plane.normal, level_plane.distance));
      grown.push_back(solid.planes.back());
      grown.back().distance += kCoveredReach;
    }
    int64_t before = budget.spent();
    solid.reach.Add(ChargedPolygonsOf(grown, budget));
    solid.reach_tests = budget.spent() - before;
    solids_.push_back(std::move(solid));
    return static_cast<int32_t>(solids_.size() - 1);
  }

  // The bounds of the solid, made once; a brush that shares it is charged
  // what making them cost.
  const Box& BoundsOf(SideSolid& solid) {
    if (solid.bounds_made) {
      budget.Spend(static_cast<size_t>(solid.bounds_tests));
      return solid.bounds;
    }
    int64_t before = budget.spent();
    solid.bounds.Add(ChargedPolygonsOf(solid.planes, budget));
    solid.bounds_tests = budget.spent() - before;
    solid.bounds_made = true;
    return solid.bounds;
  }

  bool Covers(const SideSolid& solid, const Cell& cell) {
    for (const SolidPlane& plane : solid.planes) {
      for (const SolidPolygon& polygon : cell.polygons) {
        budget.Spend(polygon.size());
        for (const SolidPoint& corner : polygon) {
          if (!(SignedDistance(plane, corner) <= kCoveredReach)) return false;
        }
      }
    }
    return true;
  }

  std::vector<int32_t> brush_solids_;  // per brush: its solid's index, kNoSolid or kNotBuilt
  std::vector<int32_t> first_with_sides_;
  std::vector<int32_t> side_solids_;  // per first brush with its sides: the same
  std::vector<SideSolid> solids_;
  // The leaf visit in which a brush was last tried.
  std::vector<uint32_t> last_visit_;
  uint32_t visit_ = 0;
};

// What a subtree asks of its parent.
enum class Need {
  kNothing,  // no volume within the bounds: it can join any sibling
  kCovered,  // solid, and each of its leaves covered by one of its brushes
  kWhole,    // its whole cell is solid and wants one filler
  kDone,     // holds space that is not solid; its fillers are made
};

LevelPlane Flipped(const LevelPlane& plane) {
  return {{-plane.normal.x, -plane.normal.y, -plane.normal.z}, -plane.distance, plane.type};
}

Need FillSubtree(int32_t reference, const Cell& cell, int depth, SealSearch& search,
                 std::vector<FillerBrush>& fillers) {
  if (cell.Empty()) return Need::kNothing;
  if (reference < 0) {
    int64_t leaf_index = -1 - int64_t{reference};
    if (!IsLoadedIndex(leaf_index, num_leafs, leafs.size())) return Need::kDone;
    const LevelLeaf& leaf = leafs[static_cast<size_t>(leaf_index)];
    if (!(leaf.contents & kSolidContents)) return Need::kDone;
    return search.LeafIsCovered(leaf, cell) ? Need::kCovered : Need::kWhole;
  }
  if (depth >= kDeepestCell || !IsLoadedIndex(reference, num_nodes, nodes.size())) return Need::kDone;
  const LevelNode& node = nodes[static_cast<size_t>(reference)];
  if (!IsLoadedIndex(node.plane_index, num_planes, planes.size())) return Need::kDone;
  const LevelPlane& plane = planes[static_cast<size_t>(node.plane_index)];
  if (!IsUnitPlane(plane.normal, plane.distance)) return Need::kDone;
  // Child 0 lies in front of the node's plane, child 1 behind it.
  Cell front = SplitCell(cell, Flipped(plane), search.budget);
  Cell back = SplitCell(cell, plane, search.budget);
  Need front_need = FillSubtree(node.children[0], front, depth + 1, search, fillers);
  Need back_need = FillSubtree(node.children[1], back, depth + 1, search, fillers);
  auto joins = [](Need need) { return need == Need::kWhole || need == Need::kNothing; };
  if (joins(front_need) && joins(back_need)) {
    return front_need == Need::kWhole || back_need == Need::kWhole ? Need::kWhole : Need::kNothing;
  }
  if (front_need == Need::kCovered && back_need == Need::kCovered) return Need::kCovered;
  if (front_need == Need::kCovered && back_need == Need::kNothing) return Need::kCovered;
  if (front_need == Need::kNothing && back_need == Need::kCovered) return Need::kCovered;
  if (front_need == Need::kWhole) AddFiller(front, search.budget, fillers);
  if (back_need == Need::kWhole) AddFiller(back, search.budget, fillers);
  return Need::kDone;
}

}  // namespace

std::vector<FillerBrush> PlanSealFillers() {
  std::vector<FillerBrush> fillers;
  if (num_models <= 0) return fillers;
  SealSearch search;
  Box world = search.WorldBrushBounds(models[0].root_node);
  if (world.Empty()) return fillers;
  for (int i = 0; i < 3; ++i) {
    world.mins.v[i] -= kWorldMargin;
    world.maxs.v[i] += kWorldMargin;
  }
  Cell bounds = BoundsCell(world, search.budget);
  if (FillSubtree(models[0].root_node, bounds, 0, search, fillers) == Need::kWhole) {
    AddFiller(bounds, search.budget, fillers);
  }
  return fillers;
}
