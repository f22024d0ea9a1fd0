#include "pellix/texinfo_merge.h"

std::array<int32_t, MAX_MAP_TEXINFO> unique_texinfos;
int32_t num_unique_texinfos;
std::array<int32_t, MAX_MAP_TEXINFO> texinfo_representative;

bool TexinfosMatch(const LevelTexInfo& a, const LevelTexInfo& b) { return a.surface_flags == b.surface_flags; }

// A plain scan of the leaders found so far: it keeps the first-occurrence
// order that decides each leader, and its cost is bounded by the table sizes.
void MergeTexinfos() {
  num_unique_texinfos = 0;
  // Slots past the count must read as record 0 for sides that name them, as
  // they do in a fresh process; clearing keeps a second merge the same.
  texinfo_representative.fill(0);
  for (int32_t i = 0; i < num_texinfo; ++i) {
    int32_t j = 0;
    while (j < num_unique_texinfos && !TexinfosMatch(texinfo[i], texinfo[unique_texinfos[j]])) ++j;
    if (j == num_unique_texinfos) unique_texinfos[num_unique_texinfos++] = i;
    texinfo_representative[i] = unique_texinfos[j];
  }
}

void ResetTexinfoMerge() {
  unique_texinfos.fill(0);
  num_unique_texinfos = 0;
  texinfo_representative.fill(0);
}
