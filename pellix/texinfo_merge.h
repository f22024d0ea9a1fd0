// Sorts the texinfo records into classes of equal surface flags, each led by
// its first record, so that every brush side can be pointed at one shared
// projection per set of flags.
#pragma once

#include <array>
#include <cstdint>

#include "level/level_records.h"
#include "level/level_tables.h"

// The leading records, in order of first occurrence, and how many there are.
extern std::array<int32_t, MAX_MAP_TEXINFO> unique_texinfos;
extern int32_t num_unique_texinfos;

// For each record below num_texinfo, the leading record of its class (never
// above the record itself); zero for every slot past num_texinfo.
extern std::array<int32_t, MAX_MAP_TEXINFO> texinfo_representative;

// Records are in one class when their surface flags are equal; names, axes,
// offsets and values play no part.
bool TexinfosMatch(const LevelTexInfo& a, const LevelTexInfo& b);

// Fills the three values above from texinfo and num_texinfo.
void MergeTexinfos();

// Empties the three values above, as at process start.
void ResetTexinfoMerge();
