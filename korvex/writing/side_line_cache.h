// A side line depends only on the side, the contents its brush is written
// with and its entity's origin, and brushes may list the same sides (a level
// may give one run of sides to many brushes): the line of each side that
// several brushes list is made once, for brushes without an origin, and
// copied for every further brush with the same contents. Made for any
// thread, as the dialects' caches are: blocks formatted on helper threads
// share the entries without allocating.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/vec3.h"
#include "korvex/dialects/map_line.h"
#include "korvex/writing/map_text.h"

class SideLineCache {
 public:
  SideLineCache();
  ~SideLineCache();
  SideLineCache(const SideLineCache&) = delete;
  SideLineCache& operator=(const SideLineCache&) = delete;

  // Room for each brush side of the loaded level that two or more brushes
  // list (up to kMostEntries of them), made on the thread that writes the
  // map before the first block.
  void Prepare();

  // Writes the line of side_index for a brush block with these contents and
  // origin through WriteMapText: the line that make(MapLine&) builds, or the
  // one kept for an earlier brush. Returns what make returned for it (the
  // dialect held the side's projection). The first thread to reach a kept
  // side makes its entry; one that finds it being made makes its own.
  template <typename Make>
  bool WriteSide(int64_t side_index, int32_t contents, const Vec3& origin, Make&& make) {
    Claim claim = Find(side_index, contents, origin);
    if (claim.kept != nullptr) return WriteKept(*claim.kept);
    MapLine line;
    bool held = make(line);
    WriteMapText(line.data(), line.size());
    if (claim.to_fill != nullptr) Keep(*claim.to_fill, line, contents, held);
    return held;
  }

  // More shared sides than this are made for each brush: the room stays
  // small whatever a level lists.
  static constexpr int32_t kMostEntries = 8192;

 private:
  struct Entry;
  struct Claim {
    const Entry* kept = nullptr;  // a line to copy
    Entry* to_fill = nullptr;     // an entry this thread fills with the line it makes
  };
  Claim Find(int64_t side_index, int32_t contents, const Vec3& origin);
  static bool WriteKept(const Entry& entry);
  static void Keep(Entry& entry, const MapLine& line, int32_t contents, bool held);

  std::vector<int32_t> entry_of_side_;  // by side: its entry, or -1
  std::unique_ptr<Entry[]> entries_;
};
