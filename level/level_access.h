// Checked lookups into the level tables for indices read from the level file:
// an index outside the records loaded stops the run naming the caller, so no
// order of the phases can turn a bad index into a read outside the level.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "level/level_tables.h"

// Whether index names one of the count records in use of a table that holds
// capacity records.
constexpr bool IsLoadedIndex(int64_t index, int32_t count, size_t capacity) {
  return index >= 0 && index < count && static_cast<uint64_t>(index) < capacity;
}

// Stops with "CALLER: RECORD INDEX is outside the level's COUNT RECORDS".
[[noreturn]] void StopOutsideTable(const char* caller, const char* record, int64_t index, int32_t count,
                                   const char* records);
// Stops with "CALLER: texinfo INDEX is outside the texinfo table's 8192 slots".
[[noreturn]] void StopOutsideTexinfoSlots(const char* caller, int64_t index);

inline const LevelPlane& PlaneAt(int64_t index, const char* caller) {
  if (!IsLoadedIndex(index, num_planes, planes.size())) StopOutsideTable(caller, "plane", index, num_planes, "planes");
  return planes[static_cast<size_t>(index)];
}

inline const LevelTexInfo& TexinfoAt(int64_t index, const char* caller) {
  if (!IsLoadedIndex(index, num_texinfo, texinfo.size())) {
    StopOutsideTable(caller, "texinfo", index, num_texinfo, "texinfo records");
  }
  return texinfo[static_cast<size_t>(index)];
}

inline const LevelBrush& BrushAt(int64_t index, const char* caller) {
  if (!IsLoadedIndex(index, num_brushes, brushes.size())) {
    StopOutsideTable(caller, "brush", index, num_brushes, "brushes");
  }
  return brushes[static_cast<size_t>(index)];
}

inline LevelBrushSide& BrushSideAt(int64_t index, const char* caller) {
  if (!IsLoadedIndex(index, num_brush_sides, brushsides.size())) {
    StopOutsideTable(caller, "brush side", index, num_brush_sides, "brush sides");
  }
  return brushsides[static_cast<size_t>(index)];
}

inline const LevelNode& NodeAt(int64_t index, const char* caller) {
  if (!IsLoadedIndex(index, num_nodes, nodes.size())) StopOutsideTable(caller, "node", index, num_nodes, "nodes");
  return nodes[static_cast<size_t>(index)];
}

inline const LevelLeaf& LeafAt(int64_t index, const char* caller) {
  if (!IsLoadedIndex(index, num_leafs, leafs.size())) StopOutsideTable(caller, "leaf", index, num_leafs, "leafs");
  return leafs[static_cast<size_t>(index)];
}

inline uint16_t LeafBrushAt(int64_t index, const char* caller) {
  if (!IsLoadedIndex(index, num_leaf_brushes, leafbrushes.size())) {
    StopOutsideTable(caller, "leaf brush", index, num_leaf_brushes, "leaf brushes");
  }
  return leafbrushes[static_cast<size_t>(index)];
}

// A brush side's texinfo is -1 for none, or one of the records loaded.
constexpr int32_t NO_TEXINFO = -1;
inline bool IsSideTexinfo(int64_t index) {
  return index == NO_TEXINFO || IsLoadedIndex(index, num_texinfo, texinfo.size());
}

// The projection a side's texinfo names. A side with none takes the first
// record's slot, which holds zeros in a level without records.
inline const LevelTexInfo& SideTexinfoAt(int64_t index, const char* caller) {
  return index == NO_TEXINFO ? texinfo[0] : TexinfoAt(index, caller);
}

// Whether index lies in the texinfo table's storage: the records loaded and
// the zero-filled slots after them, which a side may name past the count.
constexpr bool IsTexinfoSlot(int64_t index) { return index >= 0 && index < MAX_MAP_TEXINFO; }

inline const LevelTexInfo& TexinfoSlotAt(int64_t index, const char* caller) {
  if (!IsTexinfoSlot(index)) StopOutsideTexinfoSlots(caller, index);
  return texinfo[static_cast<size_t>(index)];
}

// Calls visit(side) for every side index a brush lists, once for each brush
// that lists it (brushes may share their sides), leaving out the part of a
// brush's run that lies outside the loaded sides.
template <typename Visit>
void ForEachListedBrushSide(Visit&& visit) {
  for (int32_t b = 0; b < num_brushes; ++b) {
    const LevelBrush& brush = brushes[static_cast<size_t>(b)];
    int64_t end = std::min<int64_t>(int64_t{brush.first_side} + std::max(brush.side_count, 0), num_brush_sides);
    for (int64_t s = std::max(brush.first_side, 0); s < end; ++s) visit(s);
  }
}
