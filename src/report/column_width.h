// Column widths fitted to the contents, as the spreadsheet application
// fits them: the widest shown text of the column's cells, in characters of
// the default font, plus the cell padding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kex::report {

// How a number format shows numbers, for measuring them.
struct ShownNumber {
  int decimals = -1;       // digits after the point; -1: General (shortest form)
  bool thousands = false;  // "," groups of three
  int fixed_length = 0;    // a date or time format: its shown length
  static ShownNumber of(std::string_view format_code);
};

// Characters a number takes as the format shows it ("-1,234.50" is 9).
int shownLength(double value, const ShownNumber& format);

// The column width (in characters of the default font, as <col width>
// holds it) that shows a text: each character by its share of a digit's
// width in Arial (capitals wider, narrow letters and punctuation less),
// bold text about a tenth wider, plus the cell's padding.
double textWidth(std::string_view latin1, bool bold, double font_size = 10);
// The same for `chars` digits or other characters of a digit's width.
double widthFor(std::size_t chars, bool bold, double font_size = 10);

// The default width of a column that no one fitted.
inline constexpr double kDefaultColumnWidth = 9.140625;
// The widest column the application allows.
inline constexpr double kMaxColumnWidth = 255;

}  // namespace kex::report
