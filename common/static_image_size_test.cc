#include "common/static_image_size.h"

#include <gtest/gtest.h>

#include <cstddef>

// A zero-filled table of this test's own, with external linkage so that it
// stays in the image; the level tables are not linked into this test binary.
constexpr size_t kTestTableBytes = 16 * 1024 * 1024;
unsigned char static_image_test_table[kTestTableBytes];

namespace {

// Each host measures the image its own way (linker symbols on ELF, the
// image size in the PE header on Windows); all must count zero-filled
// tables like the level's and little else besides code and data.
TEST(StaticImageSize, CoversTheZeroFilledTablesAndIsPlausible) {
  static_image_test_table[kTestTableBytes - 1] = 1;
  int32_t size = StaticImageSize();
  EXPECT_GT(size, static_cast<int32_t>(kTestTableBytes));
  EXPECT_LT(size, 256 * 1024 * 1024);
}

}  // namespace
