#include "common/tracked_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "common/static_image_size.h"
#include "testing/captured_stop.h"

namespace {

TEST(TrackedMemory, StartsAtTheStaticImageSize) {
  EXPECT_EQ(bytes_in_use, StaticImageSize());
}

TEST(TrackedMemory, AllocationAndReleaseBalance) {
  int32_t before = bytes_in_use;
  void* block = TrackedMalloc(100);
  EXPECT_EQ(bytes_in_use, before + 100);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
  TrackedFree(block);
  EXPECT_EQ(bytes_in_use, before);
}

TEST(TrackedMemory, ZeroSizeGivesABlockAndCountsNothing) {
  int32_t before = bytes_in_use;
  void* block = TrackedMalloc(0);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(bytes_in_use, before);
  TrackedFree(block);
  TrackedFree(nullptr);
  EXPECT_EQ(bytes_in_use, before);
}

TEST(TrackedMemory, DupStringCopiesWithItsTerminator) {
  int32_t before = bytes_in_use;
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

}  // namespace
