#include "common/tracked_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/fatal_error.h"
#include "common/program_stop.h"
#include "common/static_image_size.h"
#include "testing/expected_output.h"
#include "testing/captured_output.h"

namespace {

TEST(TrackedMemory, StartsAtTheStaticImageSize) {
  EXPECT_EQ(bytes_in_use, StaticImageSize());
}

TEST(TrackedMemory, AllocationAndReleaseBalance) {
  int64_t before = bytes_in_use;
  void* block = TrackedMalloc(100);
  EXPECT_EQ(bytes_in_use, before + 100);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
  TrackedFree(block);
  EXPECT_EQ(bytes_in_use, before);
}

TEST(TrackedMemory, ZeroSizeGivesABlockAndCountsNothing) {
  int64_t before = bytes_in_use;
  void* block = TrackedMalloc(0);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(bytes_in_use, before);
  TrackedFree(block);
  TrackedFree(nullptr);
  EXPECT_EQ(bytes_in_use, before);
}

TEST(TrackedMemory, DupStringCopiesWithItsTerminator) {
  int64_t before = bytes_in_use;
  char* copy = DupString("origin");
  EXPECT_STREQ(copy, "origin");
  EXPECT_EQ(bytes_in_use, before + 7);
  TrackedFree(copy);
}

TEST(TrackedMemory, RefusedRequestReportsTheSizeAsked) {
  std::string output = StdoutOfStop([] { TrackedMalloc(-100); });
  EXPECT_EQ(output.rfind("\n************ ERROR ************\nOut of memory! malloc failed for -100 bytes! ", 0), 0u)
      << output;
  EXPECT_NE(output.find(" bytes already used!\n"), std::string::npos);
}

std::string OutOfMemory(int64_t size, int64_t used) {
  return std::string(kErrorFrame) + "Out of memory! malloc failed for " + std::to_string(size) + " bytes! " +
         std::to_string(used) + " bytes already used!\n";
}

// The largest block there is, on top of a static image of over 13 MiB: a
// 32-bit count would pass its limit here.
TEST(TrackedMemory, CountsABlockOfAlmostTwoGiBOnTopOfTheImage) {
  int64_t before = bytes_in_use;
  void* block = TrackedMalloc(std::numeric_limits<int32_t>::max());
  EXPECT_EQ(bytes_in_use, before + std::numeric_limits<int32_t>::max());
  TrackedFree(block);
  EXPECT_EQ(bytes_in_use, before);
}

// The sum is checked before it is formed: a request that would carry the
// count past 64 bits is refused like one the allocator refuses.
TEST(TrackedMemory, RefusesARequestThatWouldPassTheCountLimit) {
  int64_t saved = bytes_in_use;
  bytes_in_use = std::numeric_limits<int64_t>::max() - 50;
  std::string output = StdoutOfStop([] { TrackedMalloc(100); });
  int64_t after = bytes_in_use;
  bytes_in_use = saved;
  EXPECT_EQ(output, OutOfMemory(100, std::numeric_limits<int64_t>::max() - 50));
  EXPECT_EQ(after, std::numeric_limits<int64_t>::max() - 50);
}

// A block the compiler must keep, which it may otherwise leave unallocated.
void* volatile observed_block = nullptr;
void Observe(void* block) { observed_block = block; }

// The n-th allocation after arming is refused once, whichever kind it is,
// with the ordinary message naming the size asked and the tracked count
// before it; the allocations around it are served, and every one counts.
TEST(AllocationCountdown, RefusesExactlyTheNthAllocationOfAnyKind) {
  struct alignas(64) Wide {
    char bytes[64];
  };
  struct Case {
    const char* what;
    void (*allocate)();
    int64_t size;
  };
  const Case cases[] = {
      {"a tracked block", [] { TrackedFree(TrackedMalloc(100)); }, 100},
      {"a container's elements",
       [] {
         std::vector<char> elements;
         elements.reserve(300);
         Observe(elements.data());
       },
       300},
      {"an array",
       [] {
         std::unique_ptr<char[]> array(new char[70]);
         Observe(array.get());
       },
       70},
      {"over-aligned elements",
       [] {
         std::vector<Wide> elements(3);
         Observe(elements.data());
       },
       3 * 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t count_before = 0;
    int64_t count_at_stop = 0;
    int64_t used = 0;
    std::string output = StdoutOfStop([&] {
      count_before = AllocationCount();
      FailNthAllocation(3);
      TrackedBuffer first(static_cast<char*>(TrackedMalloc(10)));
      std::unique_ptr<int[]> second(new int[4]);
      Observe(second.get());
      used = bytes_in_use;
      try {
        c.allocate();
      } catch (const ProgramStop&) {
        count_at_stop = AllocationCount();
        throw;
      }
    });
    EXPECT_EQ(output, OutOfMemory(c.size, used));
    EXPECT_EQ(count_at_stop, count_before + 3);
    int64_t count_served = AllocationCount();
    c.allocate();
    EXPECT_EQ(AllocationCount(), count_served + 1);
  }
}

TEST(AllocationCountdown, DisarmedRefusesNothing) {
  FailNthAllocation(2);
  FailNthAllocation(0);
  TrackedBuffer first(static_cast<char*>(TrackedMalloc(1)));
  std::vector<char> second(8);
  Observe(second.data());
  std::vector<char> third(8);
  Observe(third.data());
  EXPECT_NE(first.get(), nullptr);
}

// The nothrow forms serve the library code that has a way round a refusal:
// they are not counted, so an armed refusal passes them by.
TEST(AllocationCountdown, NothrowAllocationsAreNeitherCountedNorRefused) {
  int64_t count_before = AllocationCount();
  FailNthAllocation(1);
  std::unique_ptr<char[]> plain(new (std::nothrow) char[40]);
  auto* aligned = static_cast<char*>(::operator new(256, std::align_val_t{128}, std::nothrow));
  EXPECT_EQ(AllocationCount(), count_before);
  FailNthAllocation(0);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(aligned, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 128, 0u);
  ::operator delete(aligned, std::align_val_t{128}, std::nothrow);
}

// Where fatal errors are deferred, a refusal neither prints nor stops: it
// throws FatalErrorDeferred for the owner of the work to redo it, and only
// there are allocations refused while deferred ones are.
TEST(AllocationCountdown, DeferredRefusalsThrowForTheOwnerToRedo) {
  int64_t refused_before = DeferredAllocationsRefused();
  RefuseDeferredAllocations(true);
  std::vector<char> served(16);
  Observe(served.data());
  bool deferred = false;
  std::string printed = StdoutOf([&] {
    DeferFatalErrors defer;
    try {
      std::vector<char> refused(16);
      Observe(refused.data());
    } catch (const FatalErrorDeferred&) {
      deferred = true;
    }
  });
  RefuseDeferredAllocations(false);
  EXPECT_TRUE(deferred);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(DeferredAllocationsRefused(), refused_before + 1);
}

}  // namespace
