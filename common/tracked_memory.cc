#include "common/tracked_memory.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "common/fatal_error.h"
#include "common/static_image_size.h"

int32_t bytes_in_use = StaticImageSize();

namespace {

// The header records the caller's size; it is as wide as the allocator's
// alignment so that the caller's address keeps that alignment. A fuzzing
// build also links the live blocks, so that what a stopped input left behind
// can be released before the next one.
struct alignas(std::max_align_t) BlockHeader {
  int32_t size;
#ifdef TOOLS_STOP_THROWS
  BlockHeader* previous;
  BlockHeader* next;
#endif
};

#ifdef TOOLS_STOP_THROWS
BlockHeader* live_blocks = nullptr;

void LinkBlock(BlockHeader* header) {
  header->previous = nullptr;
  header->next = live_blocks;
  if (live_blocks != nullptr) live_blocks->previous = header;
  live_blocks = header;
}

void UnlinkBlock(BlockHeader* header) {
  if (header->previous != nullptr) header->previous->next = header->next;
  if (header->next != nullptr) header->next->previous = header->previous;
  if (live_blocks == header) live_blocks = header->next;
}
#else
void LinkBlock(BlockHeader*) {}
void UnlinkBlock(BlockHeader*) {}
#endif

}  // namespace

#ifdef TOOLS_STOP_THROWS
void ReleaseAllTrackedMemory() {
  while (live_blocks != nullptr) TrackedFree(live_blocks + 1);
}
#endif

void* TrackedMalloc(int32_t size) {
  size_t request = size < 0 ? SIZE_MAX : sizeof(BlockHeader) + static_cast<size_t>(size);
  void* block = size < 0 ? nullptr : std::malloc(request);
  if (block == nullptr) {
    FatalError("Out of memory! %s failed for %i bytes! %i bytes already used!", "malloc", size,
               bytes_in_use);
  }
  auto* header = static_cast<BlockHeader*>(block);
  header->size = size;
  LinkBlock(header);
  bytes_in_use += size;
  return header + 1;
}

void TrackedFree(void* pointer) {
  if (pointer == nullptr) return;
  BlockHeader* header = static_cast<BlockHeader*>(pointer) - 1;
  bytes_in_use -= header->size;
  UnlinkBlock(header);
  std::free(header);
}

char* DupString(const char* text) {
  size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(TrackedMalloc(static_cast<int32_t>(length + 1)));
  std::memcpy(copy, text, length + 1);
  return copy;
}
