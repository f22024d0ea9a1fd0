#include "korvex/writing/progress_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

std::string Printed(int32_t model, double percent) {
  char text[kProgressLineMax];
  std::snprintf(text, sizeof text, "model %i: %6.3f%%\r", model, percent);
  return text;
}

std::string Formatted(int32_t model, double percent) {
  char text[kProgressLineMax];
  return std::string(text, FormatProgressLine(text, model, percent));
}

// Every value the world's line takes for levels of up to a few thousand
// brushes, where ties and near-ties in the third decimal are common, and a
// few edges.
TEST(ProgressLine, ReadsAsPrintfEverywhere) {
  for (int32_t brushes : {1, 3, 7, 200, 999, 1000, 1024, 2048, 4097, 8192}) {
    for (int32_t i = 0; i <= brushes; ++i) {
      double percent = static_cast<double>(i) / brushes * 100;
      ASSERT_EQ(Formatted(0, percent), Printed(0, percent)) << i << " of " << brushes;
    }
  }
  for (double percent : {0.0, 0.0005, 0.0015, 9.9995, 9.99951, 99.9995, 99.99949, 100.0, 0.5, 12.3445}) {
    EXPECT_EQ(Formatted(0, percent), Printed(0, percent)) << percent;
  }
  for (int32_t model : {1, 12, -3, 2147483647, -2147483647 - 1}) {
    EXPECT_EQ(Formatted(model, 42.125), Printed(model, 42.125)) << model;
  }
}

}  // namespace
