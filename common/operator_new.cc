// The process's global operator new and delete. A container's allocation is
// counted and may be refused like a tracked one (tracked_memory.h), and one
// that the system refuses ends the run with the same framed out-of-memory
// stop, which removes a half-written output, instead of a std::bad_alloc
// that nothing catches. The nothrow forms keep their promise to return null
// to the library code that has a way round it (a stable sort without its
// buffer): they are neither counted nor refused, and cannot stop the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "common/tracked_memory.h"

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
