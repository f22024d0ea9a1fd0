#include "common/static_image_size.h"

#include <gtest/gtest.h>

namespace {

// Each host measures the image its own way (linker symbols on ELF, the
// image size in the PE header on Windows); all must count the fixed level
// tables of about 13.7 MiB and little else besides code and data.
TEST(StaticImageSize, CoversTheFixedTablesAndIsPlausible) {
  int32_t size = StaticImageSize();
  EXPECT_GT(size, 13 * 1024 * 1024);
  EXPECT_LT(size, 256 * 1024 * 1024);
}

}  // namespace
