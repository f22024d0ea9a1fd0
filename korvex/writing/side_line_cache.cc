#include "korvex/writing/side_line_cache.h"

#include <atomic>
#include <cstring>

#include "korvex/dialects/plane_points_cache.h"
#include "level/level_access.h"
#include "level/level_tables.h"

namespace {

enum EntryState : uint8_t { kEmpty, kFilling, kFilled };

// Longer lines than this, which only long texture fields give, are made for
// each brush.
constexpr size_t kMostKeptLine = 320;

}  // namespace

struct SideLineCache::Entry {
  uint8_t state;  // an EntryState, only read or set through std::atomic_ref
  bool held;
  uint16_t length;
  int32_t contents;
  char text[kMostKeptLine];
};

SideLineCache::SideLineCache() = default;
SideLineCache::~SideLineCache() = default;

// A level whose brushes each list sides of their own takes no room.
void SideLineCache::Prepare() {
  entry_of_side_.assign(static_cast<size_t>(num_brush_sides), 0);
  ForEachListedBrushSide([&](int64_t s) {
    int32_t& listed = entry_of_side_[static_cast<size_t>(s)];
    if (listed < 2) ++listed;
  });
  int32_t kept = 0;
  for (int32_t& entry : entry_of_side_) entry = entry >= 2 && kept < kMostEntries ? kept++ : -1;
  entries_.reset(kept > 0 ? new Entry[static_cast<size_t>(kept)]() : nullptr);
  if (kept == 0) entry_of_side_.clear();
}

SideLineCache::Claim SideLineCache::Find(int64_t side_index, int32_t contents, const Vec3& origin) {
  auto slot = static_cast<size_t>(side_index);
  if (side_index < 0 || slot >= entry_of_side_.size() || !HasNoOrigin(origin)) return {};
  int32_t index = entry_of_side_[slot];
  if (index < 0) return {};
  Entry& entry = entries_[static_cast<size_t>(index)];
  std::atomic_ref<uint8_t> state(entry.state);
  uint8_t seen = state.load(std::memory_order_acquire);
  if (seen == kFilled) return entry.contents == contents ? Claim{&entry, nullptr} : Claim{};
  if (seen == kEmpty && state.compare_exchange_strong(seen, kFilling, std::memory_order_acquire)) {
    return {nullptr, &entry};
  }
  return {};
}

bool SideLineCache::WriteKept(const Entry& entry) {
  WriteMapText(entry.text, entry.length);
  return entry.held;
}

// A line too long to keep leaves the entry in the making: every brush makes
// its own.
void SideLineCache::Keep(Entry& entry, const MapLine& line, int32_t contents, bool held) {
  if (line.size() > sizeof entry.text) return;
  std::memcpy(entry.text, line.data(), line.size());
  entry.length = static_cast<uint16_t>(line.size());
  entry.contents = contents;
  entry.held = held;
  std::atomic_ref<uint8_t>(entry.state).store(kFilled, std::memory_order_release);
}
