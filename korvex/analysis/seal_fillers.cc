#include "korvex/analysis/seal_fillers.h"

#include <algorithm>
#include <cmath>

#include "geometry/convex_polytope.h"
#include "geometry/plane_rules.h"
#include "level/level_access.h"
#include "level/level_tables.h"

namespace {

// A convex cell of the tree: each plane that bounds it with its polygon on
// the cell, and the level plane it came from, facing out of the cell.
struct Cell {
  std::vector<LevelPlane> sources;
  std::vector<SolidPlane> planes;
  std::vector<SolidPolygon> polygons;
  bool Empty() const { return planes.size() < static_cast<size_t>(kFewestSides); }
};

Cell BoundsCell(const Vec3& mins, const Vec3& maxs) {
  Cell cell;
  const LevelPlane box[6] = {{{1, 0, 0}, maxs.x, 0},  {{-1, 0, 0}, -mins.x, 0}, {{0, 1, 0}, maxs.y, 0},
                             {{0, -1, 0}, -mins.y, 0}, {{0, 0, 1}, maxs.z, 0},  {{0, 0, -1}, -mins.z, 0}};
  for (const LevelPlane& plane : box) {
    cell.sources.push_back(plane);
    cell.planes.push_back(SolidPlaneOf(plane.normal, plane.distance));
  }
  cell.polygons = FacePolygonsOf(cell.planes, cell.planes.size());
  return cell;
}

// The part of cell behind plane: each face clipped to it, faces that vanish
// dropped, and the plane's own polygon on the cell added.
Cell SplitCell(const Cell& cell, const LevelPlane& source) {
  Cell part;
  SolidPlane plane = SolidPlaneOf(source.normal, source.distance);
  for (size_t i = 0; i < cell.planes.size(); ++i) {
    SolidPolygon clipped = ClipPolygonBehind(cell.polygons[i], plane);
    if (clipped.empty()) continue;
    part.sources.push_back(cell.sources[i]);
    part.planes.push_back(cell.planes[i]);
    part.polygons.push_back(std::move(clipped));
  }
  if (part.planes.empty()) return part;
  SolidPolygon face = BaseSquareOf(plane);
  for (size_t i = 0; i < cell.planes.size() && !face.empty(); ++i) face = ClipPolygonBehind(face, cell.planes[i]);
  if (!face.empty()) {
    part.sources.push_back(source);
    part.planes.push_back(plane);
    part.polygons.push_back(std::move(face));
  }
  if (part.Empty()) part = Cell{};
  return part;
}

// A face that has collapsed onto an edge bounds nothing and is not written.
FillerBrush FillerOf(const Cell& cell) {
  FillerBrush filler;
  for (size_t i = 0; i < cell.planes.size(); ++i) {
    if (PolygonWidth(cell.polygons[i]) >= kNoAreaWidth) filler.planes.push_back(cell.sources[i]);
  }
  return filler;
}

void AddFiller(const Cell& cell, std::vector<FillerBrush>& fillers) {
  FillerBrush filler = FillerOf(cell);
  if (filler.planes.size() >= static_cast<size_t>(kFewestSides)) fillers.push_back(std::move(filler));
}

bool BrushCovers(const LevelBrush& brush, const Cell& cell) {
  if (!(brush.contents & kSolidContents) || brush.side_count <= 0) return false;
  for (int32_t s = brush.first_side; s < brush.first_side + brush.side_count; ++s) {
    const LevelPlane& level_plane = PlaneAt(BrushSideAt(s, "PlanSealFillers").plane_index, "PlanSealFillers");
    if (!IsUnitPlane(level_plane.normal, level_plane.distance)) return false;
    SolidPlane plane = SolidPlaneOf(level_plane.normal, level_plane.distance);
    for (const SolidPolygon& polygon : cell.polygons) {
      for (const SolidPoint& corner : polygon) {
        if (!(SignedDistance(plane, corner) <= kCoveredReach)) return false;
      }
    }
  }
  return true;
}

bool LeafIsCovered(const LevelLeaf& leaf, const Cell& cell) {
  for (int32_t k = leaf.first_leaf_brush; k < leaf.first_leaf_brush + leaf.leaf_brush_count; ++k) {
    if (!IsLoadedIndex(k, num_leaf_brushes, leafbrushes.size())) return false;
    int32_t b = leafbrushes[static_cast<size_t>(k)];
    if (IsLoadedIndex(b, num_brushes, brushes.size()) && BrushCovers(brushes[static_cast<size_t>(b)], cell)) {
      return true;
    }
  }
  return false;
}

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

Need FillSubtree(int32_t reference, const Cell& cell, int depth, std::vector<FillerBrush>& fillers) {
  if (cell.Empty()) return Need::kNothing;
  if (reference < 0) {
    int64_t leaf_index = -1 - int64_t{reference};
    if (!IsLoadedIndex(leaf_index, num_leafs, leafs.size())) return Need::kDone;
    const LevelLeaf& leaf = leafs[static_cast<size_t>(leaf_index)];
    if (!(leaf.contents & kSolidContents)) return Need::kDone;
    return LeafIsCovered(leaf, cell) ? Need::kCovered : Need::kWhole;
  }
  if (depth >= kDeepestCell || !IsLoadedIndex(reference, num_nodes, nodes.size())) return Need::kDone;
  const LevelNode& node = nodes[static_cast<size_t>(reference)];
  if (!IsLoadedIndex(node.plane_index, num_planes, planes.size())) return Need::kDone;
  const LevelPlane& plane = planes[static_cast<size_t>(node.plane_index)];
  if (!IsUnitPlane(plane.normal, plane.distance)) return Need::kDone;
  // Child 0 lies in front of the node's plane, child 1 behind it.
  Cell front = SplitCell(cell, Flipped(plane));
  Cell back = SplitCell(cell, plane);
  Need front_need = FillSubtree(node.children[0], front, depth + 1, fillers);
  Need back_need = FillSubtree(node.children[1], back, depth + 1, fillers);
  auto joins = [](Need need) { return need == Need::kWhole || need == Need::kNothing; };
  if (joins(front_need) && joins(back_need)) {
    return front_need == Need::kWhole || back_need == Need::kWhole ? Need::kWhole : Need::kNothing;
  }
  if (front_need == Need::kCovered && back_need == Need::kCovered) return Need::kCovered;
  if (front_need == Need::kCovered && back_need == Need::kNothing) return Need::kCovered;
  if (front_need == Need::kNothing && back_need == Need::kCovered) return Need::kCovered;
  if (front_need == Need::kWhole) AddFiller(front, fillers);
  if (back_need == Need::kWhole) AddFiller(back, fillers);
  return Need::kDone;
}

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

std::vector<FillerBrush> PlanSealFillers() {
  std::vector<FillerBrush> fillers;
  if (num_models <= 0) return fillers;
  const LevelModel& world = models[0];
  if (!IsFinite(world.mins) || !IsFinite(world.maxs) || world.mins.x >= world.maxs.x ||
      world.mins.y >= world.maxs.y || world.mins.z >= world.maxs.z) {
    return fillers;
  }
  Cell bounds = BoundsCell(world.mins, world.maxs);
  if (FillSubtree(world.root_node, bounds, 0, fillers) == Need::kWhole) AddFiller(bounds, fillers);
  return fillers;
}
