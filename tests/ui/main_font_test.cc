/*
 * Checks the font size and button factor on both sides of each width step: 700 still gives 8
 * points and 2.0, 701 and 1000 give 11 and 1.8, 1001 gives 13.
 */
#include "ui/qt/main_font.h"

#include <gtest/gtest.h>

namespace kex::ui {
namespace {

TEST(MainFont, SizeAndButtonFactorByScreenWidth) {
  struct Case {
    int width;
    int point_size;
    double button_factor;
  } cases[] = {
      {1920, 13, 1.8}, {1001, 13, 1.8}, {1000, 11, 1.8}, {800, 11, 1.8},
      {701, 11, 1.8},  {700, 8, 2.0},   {640, 8, 2.0},   {0, 8, 2.0},
  };
  for (const Case& c : cases) {
    const MainFont font = mainFontForScreenWidth(c.width);
    EXPECT_EQ(font.point_size, c.point_size) << c.width;
    EXPECT_EQ(font.button_width_factor, c.button_factor) << c.width;
    EXPECT_EQ(font.family, "MS Sans serif");
  }
}

}  // namespace
}  // namespace kex::ui
