#include "korvex/dialects/plane_points_cache.h"

#include <atomic>
#include <bit>
#include <cstring>

#include "common/number_text.h"
#include "korvex/dialects/map_line.h"
#include "level/level_access.h"
#include "level/level_tables.h"

namespace {

enum EntryState : uint8_t { kEmpty, kFilling, kFilled };

// The longest points any dialect writes: three times "( x y z ) " with the
// longest shortest numbers.
constexpr size_t kMostPointsText = 3 * (4 + 3 * (kShortestTextMax + 1));

}  // namespace

struct PlanePointsCache::Entry {
  uint8_t state;  // an EntryState, only read or set through std::atomic_ref
  uint16_t length;
  double numbers[3];
  char text[kMostPointsText];
};

bool HasNoOrigin(const Vec3& origin) {
  return (std::bit_cast<uint32_t>(origin.x) | std::bit_cast<uint32_t>(origin.y) | std::bit_cast<uint32_t>(origin.z)) == 0;
}

PlanePointsCache::PlanePointsCache(MakePoints make) : make_(make) {}

PlanePointsCache::~PlanePointsCache() = default;

// The sides are counted as the brushes list them, since brushes may share
// their sides. A plane named once gains nothing from an entry: a level whose
// sides name each plane once takes no room.
void PlanePointsCache::Prepare() {
  entry_of_plane_.assign(static_cast<size_t>(num_planes), 0);
  ForEachListedBrushSide([&](int64_t s) {
    uint16_t plane = brushsides[static_cast<size_t>(s)].plane_index;
    if (plane < num_planes && entry_of_plane_[plane] < 2) ++entry_of_plane_[plane];
  });
  int32_t kept = 0;
  for (int32_t& entry : entry_of_plane_) entry = entry >= 2 ? kept++ : -1;
  entries_.reset(kept > 0 ? new Entry[static_cast<size_t>(kept)]() : nullptr);
  if (kept == 0) entry_of_plane_.clear();
}

void PlanePointsCache::AppendPoints(MapLine& line, int32_t plane_index, const LevelPlane& plane,
                                    double (&numbers)[3]) {
  auto slot = static_cast<size_t>(plane_index);
  int32_t index = plane_index >= 0 && slot < entry_of_plane_.size() ? entry_of_plane_[slot] : -1;
  if (index < 0) {
    make_(line, plane, numbers);
    return;
  }
  Entry& entry = entries_[static_cast<size_t>(index)];
  std::atomic_ref<uint8_t> state(entry.state);
  uint8_t seen = state.load(std::memory_order_acquire);
  if (seen == kFilled) {
    line.Text(entry.text, entry.length);
    std::memcpy(numbers, entry.numbers, sizeof numbers);
    return;
  }
  if (seen != kEmpty || !state.compare_exchange_strong(seen, kFilling, std::memory_order_acquire)) {
    make_(line, plane, numbers);
    return;
  }
  MapLine points;
  make_(points, plane, numbers);
  line.Text(points.data(), points.size());
  // Longer points than any dialect writes would stay in the making, and
  // every side would make its own.
  if (points.size() > sizeof entry.text) return;
  std::memcpy(entry.text, points.data(), points.size());
  entry.length = static_cast<uint16_t>(points.size());
  std::memcpy(entry.numbers, numbers, sizeof numbers);
  state.store(kFilled, std::memory_order_release);
}
