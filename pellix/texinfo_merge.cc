#include "pellix/texinfo_merge.h"

#include <cstdint>

#include "level/level_access.h"

namespace {

constexpr char kCaller[] = "MergeTexinfos";

// The hash of a record's class. It must agree with TexinfosMatch: records
// that match hash alike. The mix spreads flag words that differ only in high
// bits (single flags, as levels use them) over the low bits the index keeps.
uint32_t ClassHash(const LevelTexInfo& record) {
  uint32_t h = static_cast<uint32_t>(record.surface_flags);
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

// The leaders found so far, found again by class in constant expected time:
// open addressing over a power-of-two number of slots, at least twice the
// record count so that a probe always meets an empty slot. A slot holds its
// leader's index plus one, so zero marks it empty. Only the slots this level
// needs are cleared, and nothing here is allocated.
class LeaderIndex {
 public:
  explicit LeaderIndex(int32_t records) {
    while (capacity_ < 2 * static_cast<uint32_t>(records)) capacity_ *= 2;
    for (uint32_t i = 0; i < capacity_; ++i) slots_[i] = 0;
  }

  // The slot of record's class: holding its leader plus one, or zero when
  // the class has no leader yet.
  int32_t& SlotFor(const LevelTexInfo& record) {
    uint32_t mask = capacity_ - 1;
    uint32_t i = ClassHash(record) & mask;
    while (slots_[i] != 0 && !TexinfosMatch(TexinfoSlotAt(slots_[i] - 1, kCaller), record)) i = (i + 1) & mask;
    return slots_[i];
  }

 private:
  uint32_t capacity_ = 16;
  std::array<int32_t, 2 * MAX_MAP_TEXINFO> slots_;
};

}  // namespace

bool TexinfosMatch(const LevelTexInfo& a, const LevelTexInfo& b) { return a.surface_flags == b.surface_flags; }

// Records are taken in increasing order, so the first record of each class
// becomes its leader, and leaders are listed in order of first occurrence.
void MergeTexinfos(TexinfoClasses& classes) {
  classes.num_leaders = 0;
  classes.num_records = num_texinfo;
  LeaderIndex index(num_texinfo);
  for (int32_t i = 0; i < num_texinfo; ++i) {
    int32_t& slot = index.SlotFor(TexinfoSlotAt(i, kCaller));
    if (slot == 0) {
      classes.leaders[classes.num_leaders++] = i;
      slot = i + 1;
    }
    classes.leader_of[i] = slot - 1;
  }
}
