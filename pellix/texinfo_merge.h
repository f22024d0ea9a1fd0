// Sorts the texinfo records into classes of equal surface flags, each led by
// its first record, so that every brush side can be pointed at one shared
// projection per set of flags.
#pragma once

#include <array>
#include <cstdint>

#include "level/level_records.h"
#include "level/level_tables.h"

// The classes of texinfo[0, num_records) as one merge found them. It belongs
// to one run and is filled by MergeTexinfos: only the entries named below are
// ever read, so nothing of an earlier level can show through.
struct TexinfoClasses {
  // The leading records, in order of first occurrence.
  std::array<int32_t, MAX_MAP_TEXINFO> leaders;
  int32_t num_leaders = 0;
  // For each record below num_records, the leader of its class (never above
  // the record itself).
  std::array<int32_t, MAX_MAP_TEXINFO> leader_of;
  int32_t num_records = 0;

  // The leader for a side that names slot t of the texinfo table, 0 <= t <
  // MAX_MAP_TEXINFO: its class's leader below num_records, and record 0 for
  // every slot past them, which holds no record.
  int32_t LeaderOfSlot(int32_t t) const { return t < num_records ? leader_of[t] : 0; }
};

// Records are in one class when their surface flags are equal; names, axes,
// offsets and values play no part.
bool TexinfosMatch(const LevelTexInfo& a, const LevelTexInfo& b);

// Fills classes from texinfo and num_texinfo.
void MergeTexinfos(TexinfoClasses& classes);
