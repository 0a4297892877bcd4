// The progress bar's picture: fill width and percentage for a position, a range and a width,
// including the ranges and positions a caller should never send.
#include "shell/shell.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressBarPicture, FillAndPercent) {
  struct Case {
    LONG position;
    LONG range;
    int width;
    int fill;
    int percent;
  };
  const Case cases[] = {
      {0, 100, 236, 0, 0},  // a new bar
      {250, 1000, 200, 50, 25},
      {1, 3, 100, 33, 33},                 // both truncated
      {100, 100, 236, 236, 100},           // full at the range
      {150, 100, 236, 236, 150},           // past the range: full, the true percentage
      {30000000, 40000000, 200, 150, 75},  // beyond what 32-bit products hold
      {0, 0, 236, 0, 0},                   // an empty catalog or listing: nothing to divide by
      {5, 0, 236, 0, 0},
      {5, -10, 236, 0, 0},
      {-5, 100, 236, 0, 0},  // a negative position shows as nothing done
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << " of " << c.range << " in " << c.width);
    BarPicture picture = ComputeBarPicture(c.position, c.range, c.width);
    EXPECT_EQ(picture.fillWidth, c.fill);
    EXPECT_EQ(picture.percent, c.percent);
  }
}

}  // namespace
