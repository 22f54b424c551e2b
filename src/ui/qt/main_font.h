// The main window's font, chosen by the width of the screen.
//
// Kept apart from the window (and from Qt) so that the rule is a plain
// function: the thresholds are strict, a screen exactly 1000 pixels wide gets
// the middle size and one exactly 700 pixels wide the smallest.
#pragma once

#include <string_view>

namespace kex::ui {

struct MainFont {
  std::string_view family;
  int point_size;
  // How much wider than its caption a button of a generated form is drawn.
  double button_width_factor;
};

inline constexpr std::string_view kMainFontFamily = "MS Sans serif";

constexpr MainFont mainFontForScreenWidth(int screen_width_pixels) {
  if (screen_width_pixels > 1000) return {kMainFontFamily, 13, 1.8};
  if (screen_width_pixels > 700) return {kMainFontFamily, 11, 1.8};
  return {kMainFontFamily, 8, 2.0};
}

}  // namespace kex::ui
