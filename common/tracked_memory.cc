#include "common/tracked_memory.h"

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

int64_t allocations_made = 0;
int64_t allocations_until_refusal = 0;  // 0: no refusal is armed

bool RefusalDue() {
  ++allocations_made;
  return allocations_until_refusal > 0 && --allocations_until_refusal == 0;
}

// A negative size, a count that would pass what 64 bits hold and an armed
// refusal are all treated as the allocator's refusal.
void* SystemBlock(int32_t size) {
  bool refused = RefusalDue();
  if (refused || size < 0 || size > std::numeric_limits<int64_t>::max() - bytes_in_use) return nullptr;
  return std::malloc(sizeof(BlockHeader) + static_cast<size_t>(size));
}

}  // namespace

void FailNthTrackedAllocation(int64_t n) { allocations_until_refusal = n > 0 ? n : 0; }

int64_t TrackedAllocationCount() { return allocations_made; }

void* TrackedMalloc(int32_t size) {
  void* block = SystemBlock(size);
  if (block == nullptr) {
    FatalError("Out of memory! %s failed for %i bytes! %lld bytes already used!", "malloc", size,
               static_cast<long long>(bytes_in_use));
  }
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
