// Ranges of angles: construction, sliding by either end, the half-width
// and size setters, and the text form.
#include <gtest/gtest.h>

#include "ui/interaction/angle_bounds.h"

namespace {

using ui::AngleBounds;

TEST(AngleBounds, ArithmeticFollowsItsBounds) {
  struct Case {
    const char* what;
    AngleBounds b;
    float min, max, extents, size, center;
  };
  AngleBounds moved(30, 90);
  // Moving one end keeps the half-width of 30, so the other end follows: a min of 45 puts the max
  // at 105.
  moved.set_min(45);
  AngleBounds ended(30, 90);
  ended.set_max(0);
  AngleBounds sized(30, 90);
  // The size setter leaves both ends alone and sets the half-width to 5, so the expected centre is
  // min plus half-width, 30 + 5 = 35.
  sized.set_size(10);
  // Ends in falling order are kept, not swapped: 90 to 30 gives a half-width of (30 - 90) / 2 =
  // -30.
  const Case cases[] = {
      {"30 to 90", AngleBounds(30, 90), 30, 90, 30, 60, 60},
      {"moved to start at 45", moved, 45, 105, 30, 60, 75},
      {"moved to end at 0", ended, -60, 0, 30, 60, -30},
      {"a size alone", sized, 30, 90, 5, 10, 35},
      {"upside down", AngleBounds(90, 30), 90, 30, -30, -60, 60},
      {"not wrapped", AngleBounds(350, 370), 350, 370, 10, 20, 360},
      {"empty", AngleBounds(), 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(c.b.min(), c.min);
    EXPECT_FLOAT_EQ(c.b.max(), c.max);
    EXPECT_FLOAT_EQ(c.b.extents(), c.extents);
    EXPECT_FLOAT_EQ(c.b.size(), c.size);
    EXPECT_FLOAT_EQ(c.b.center(), c.center);
  }
}

// Fractions print without trailing zeros, and whole numbers without a point.
TEST(AngleBounds, TextForm) {
  EXPECT_EQ(AngleBounds(5, 15).ToString(), "AngleBounds: center[10],extents[5],min[5],max[15]");
  EXPECT_EQ(AngleBounds(30, 90).ToString(), "AngleBounds: center[60],extents[30],min[30],max[90]");
  EXPECT_EQ(AngleBounds(0, 0.25f).ToString(), "AngleBounds: center[0.125],extents[0.125],min[0],max[0.25]");
}

}  // namespace
