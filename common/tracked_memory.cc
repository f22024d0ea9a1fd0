#include "common/tracked_memory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "common/fatal_error.h"
#include "common/static_image_size.h"

int64_t bytes_in_use = StaticImageSize();

namespace {

// The header records the caller's size; it is as wide as the allocator's
// alignment so that the caller's address keeps that alignment.
struct alignas(std::max_align_t) BlockHeader {
  int32_t size;
};

// Each thread counts its own allocations and has its own countdown, so that
// counting costs the helper threads, which allocate a good deal, no memory
// they share. The switch that refuses deferred allocations is only read
// outside tests, on a line of its own.
thread_local int64_t allocations_made = 0;
thread_local int64_t allocations_until_refusal = 0;  // 0: no refusal is armed
alignas(64) std::atomic<bool> refusing_deferred{false};
std::atomic<int64_t> deferred_refused{0};

// A negative size, a count that would pass what 64 bits hold and an armed
// refusal are all treated as the allocator's refusal.
void* SystemBlock(int32_t size) {
  bool refused = AllocationRefused();
  if (refused || size < 0 || size > std::numeric_limits<int64_t>::max() - bytes_in_use) return nullptr;
  return std::malloc(sizeof(BlockHeader) + static_cast<size_t>(size));
}

}  // namespace

bool AllocationRefused() {
  ++allocations_made;
  if (allocations_until_refusal > 0 && --allocations_until_refusal == 0) return true;
  if (refusing_deferred.load(std::memory_order_relaxed) && FatalErrorsDeferred()) {
    deferred_refused.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  return false;
}

// A helper reads nothing here that the main thread moves.
[[noreturn]] void StopOutOfMemory(long long size) {
  if (FatalErrorsDeferred()) throw FatalErrorDeferred{};
  FatalError("Out of memory! %s failed for %lld bytes! %lld bytes already used!", "malloc", size,
             static_cast<long long>(bytes_in_use));
}

void FailNthAllocation(int64_t n) { allocations_until_refusal = n > 0 ? n : 0; }

void RefuseDeferredAllocations(bool on) { refusing_deferred.store(on, std::memory_order_relaxed); }

int64_t DeferredAllocationsRefused() { return deferred_refused.load(std::memory_order_relaxed); }

int64_t AllocationCount() { return allocations_made; }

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

// The process's global operator new and delete, here beside the count they
// go through, so that every program that counts its tracked blocks links
// them: a sanitizer's runtime, linked first, would otherwise keep its own.
// A container's allocation is counted and may be refused like a tracked one,
// and one that the system refuses ends the run with the same framed stop,
// which removes a half-written output, instead of a std::bad_alloc that
// nothing catches. The nothrow forms keep their promise to return null to
// the library code that has a way round it (a stable sort without its
// buffer): they are neither counted nor refused, and cannot stop the run.
namespace {

void* BlockOrNull(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

// An over-aligned block comes from malloc with room to move its start up to
// the alignment; the address malloc gave is kept just before that start, for
// the release. One form for every host: Windows frees aligned blocks with a
// call of its own, which plain free must never meet.
void* AlignedBlockOrNull(std::size_t size, std::align_val_t alignment) noexcept {
  auto align = static_cast<std::size_t>(alignment);
  std::size_t extra = align + sizeof(void*);
  void* raw = size <= SIZE_MAX - extra ? std::malloc(size + extra) : nullptr;
  if (raw == nullptr) return nullptr;
  std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(raw) + extra) & ~(std::uintptr_t{align} - 1);
  reinterpret_cast<void**>(start)[-1] = raw;
  return reinterpret_cast<void*>(start);
}

void FreeAligned(void* block) noexcept {
  if (block != nullptr) std::free(static_cast<void**>(block)[-1]);
}

void* Block(std::size_t size) {
  void* block = AllocationRefused() ? nullptr : BlockOrNull(size);
  if (block == nullptr) StopOutOfMemory(static_cast<long long>(size));
  return block;
}

void* AlignedBlock(std::size_t size, std::align_val_t alignment) {
  void* block = AllocationRefused() ? nullptr : AlignedBlockOrNull(size, alignment);
  if (block == nullptr) StopOutOfMemory(static_cast<long long>(size));
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return Block(size); }
void* operator new[](std::size_t size) { return Block(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AlignedBlock(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AlignedBlock(size, alignment); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return BlockOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return BlockOrNull(size); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AlignedBlockOrNull(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AlignedBlockOrNull(size, alignment);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

void operator delete(void* block, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(block); }
