#include "common/tracked_memory.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/fatal_error.h"
#include "common/static_image_size.h"

int64_t bytes_in_use = StaticImageSize();

namespace {

// The header records the caller's size; it is as wide as the allocator's
// alignment so that the caller's address keeps that alignment.
struct alignas(std::max_align_t) BlockHeader {
  int32_t size;
};

// Helper threads allocate too, so the counts are atomic; their order between
// threads does not matter, only that none is lost.
std::atomic<int64_t> allocations_made{0};
std::atomic<int64_t> allocations_until_refusal{0};  // 0: no refusal is armed
std::atomic<bool> refusing_deferred{false};
std::atomic<int64_t> deferred_refused{0};

bool CountdownReachesZero() {
  int64_t left = allocations_until_refusal.load(std::memory_order_relaxed);
  while (left > 0) {
    if (allocations_until_refusal.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return left == 1;
  }
  return false;
}

// A negative size, a count that would pass what 64 bits hold and an armed
// refusal are all treated as the allocator's refusal.
void* SystemBlock(int32_t size) {
  bool refused = AllocationRefused();
  if (refused || size < 0 || size > std::numeric_limits<int64_t>::max() - bytes_in_use) return nullptr;
  return std::malloc(sizeof(BlockHeader) + static_cast<size_t>(size));
}

}  // namespace

bool AllocationRefused() {
  allocations_made.fetch_add(1, std::memory_order_relaxed);
  if (refusing_deferred.load(std::memory_order_relaxed) && FatalErrorsDeferred()) {
    deferred_refused.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  return CountdownReachesZero();
}

// A helper reads nothing here that the main thread moves.
[[noreturn]] void StopOutOfMemory(long long size) {
  if (FatalErrorsDeferred()) throw FatalErrorDeferred{};
  FatalError("Out of memory! %s failed for %lld bytes! %lld bytes already used!", "malloc", size,
             static_cast<long long>(bytes_in_use));
}

void FailNthAllocation(int64_t n) { allocations_until_refusal.store(n > 0 ? n : 0, std::memory_order_relaxed); }

void RefuseDeferredAllocations(bool on) { refusing_deferred.store(on, std::memory_order_relaxed); }

int64_t DeferredAllocationsRefused() { return deferred_refused.load(std::memory_order_relaxed); }

int64_t AllocationCount() { return allocations_made.load(std::memory_order_relaxed); }

void* TrackedMalloc(int32_t size) {
  void* block = SystemBlock(size);
  if (block == nullptr) StopOutOfMemory(size);
  auto* header = static_cast<BlockHeader*>(block);
  header->size = size;
  bytes_in_use += size;
  return header + 1;
}

void TrackedFree(void* pointer) {
  if (pointer == nullptr) return;
  BlockHeader* header = static_cast<BlockHeader*>(pointer) - 1;
  bytes_in_use -= header->size;
  std::free(header);
}

char* DupString(const char* text) {
  size_t length = std::strlen(text);
  if (length >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    FatalError("DupString: a text of %llu bytes is too long to copy", static_cast<unsigned long long>(length));
  }
  auto* copy = static_cast<char*>(TrackedMalloc(static_cast<int32_t>(length + 1)));
  std::memcpy(copy, text, length + 1);
  return copy;
}
