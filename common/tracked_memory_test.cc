#include "common/tracked_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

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

std::string OutOfMemory(int32_t size, int64_t used) {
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

// The n-th request after arming is refused once, with the ordinary message
// naming the size asked and the count before it; the requests around it are
// served, and every call counts.
TEST(TrackedMemory, ArmedFailureRefusesExactlyTheNthRequest) {
  int64_t calls_before = TrackedAllocationCount();
  FailNthTrackedAllocation(3);
  void* first = TrackedMalloc(10);
  void* second = TrackedMalloc(20);
  int64_t used = bytes_in_use;
  EXPECT_EQ(StdoutOfStop([] { TrackedMalloc(100); }), OutOfMemory(100, used));
  EXPECT_EQ(bytes_in_use, used);
  void* fourth = TrackedMalloc(40);
  EXPECT_NE(fourth, nullptr);
  EXPECT_EQ(TrackedAllocationCount(), calls_before + 4);
  TrackedFree(first);
  TrackedFree(second);
  TrackedFree(fourth);
}

TEST(TrackedMemory, DisarmedFailureRefusesNothing) {
  FailNthTrackedAllocation(2);
  FailNthTrackedAllocation(0);
  void* first = TrackedMalloc(1);
  void* second = TrackedMalloc(1);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  TrackedFree(first);
  TrackedFree(second);
}

}  // namespace
