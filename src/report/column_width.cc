/*
 * Estimates how wide a column must be for its contents. For numbers, ShownNumber::of reads a
 * format code and shownLength counts the characters the value takes in it, a count that widthFor
 * accepts; textWidth instead adds up a share for each glyph. Both width functions end in fitted,
 * which applies bold, font size, padding and the upper limit.
 */
#include "report/column_width.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kex::report {

ShownNumber ShownNumber::of(std::string_view code) {
  ShownNumber s;
  if (code.empty() || code == "General") return s;
  if (code.find_first_of("dmyhs") != std::string_view::npos) {
    // The length of the code stands for the length shown: "dd/mm/yyyy" gives 10 whatever the
    // value.
    s.fixed_length = static_cast<int>(code.size());
    return s;
  }
  s.thousands = code.find(',') != std::string_view::npos;
  const auto point = code.find('.');
  s.decimals = 0;
  if (point != std::string_view::npos) {
    for (std::size_t i = point + 1; i < code.size() && (code[i] == '0' || code[i] == '#'); ++i) {
      ++s.decimals;
    }
  }
  return s;
}

int shownLength(double value, const ShownNumber& f) {
  if (f.fixed_length > 0) return f.fixed_length;
  if (!std::isfinite(value)) return 1;
  if (f.decimals < 0) {  // General: the shortest form, at most 11 characters
    char s[32];
    const auto r = std::to_chars(s, s + sizeof s, value);
    return std::min(11, static_cast<int>(r.ptr - s));
  }
  const double scale = std::pow(10.0, f.decimals);
  // Rounds before counting, since rounding can add a digit or remove the sign. With two decimals
  // and thousands, 999.996 becomes 1000: 4 digits, 1 comma and 3 for the decimals make 8. -0.001
  // becomes 0 and counts no minus.
  double whole = std::floor(std::fabs(value) * scale + 0.5) / scale;
  int digits = 1;
  // The cap ends the loop when scaling has overflowed to infinity, which no division brings below
  // 10.
  for (double w = std::floor(whole); w >= 10 && digits < 400; w /= 10) ++digits;
  int length = digits + (value < 0 && whole != 0 ? 1 : 0);
  if (f.thousands) length += (digits - 1) / 3;
  if (f.decimals > 0) length += 1 + f.decimals;
  return length;
}

namespace {

// Widths in digits of Arial's glyphs, roughly: a digit is 556 of 1000 units.
double glyph(unsigned char c) {
  if (c >= '0' && c <= '9') return 1.0;
  if (c == 'M' || c == 'W' || c == 'm' || c == 'w' || c == '@' || c == '%') return 1.55;
  if (c == 'i' || c == 'j' || c == 'l' || c == 'I' || c == '.' || c == ',' || c == ':' ||
      c == ';' || c == '\'' || c == '!' || c == '|') {
    return 0.45;
  }
  if (c == ' ' || c == 'f' || c == 't' || c == 'r' || c == '-' || c == '(' || c == ')' ||
      c == '/') {
    return 0.6;
  }
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE)) return 1.25;
  return 1.0;
}

double fitted(double digits, bool bold, double font_size) {
  // The padding is about five pixels of a seven-pixel digit on each side.
  double w = digits * (bold ? 1.1 : 1.0) * (font_size / 10.0) + 1.0;
  // Rounds up to the next 1/256: a single "i" at size 10 gives 1.45, stored as 1.453125.
  w = std::ceil(w * 256) / 256;
  return std::min(w, kMaxColumnWidth);
}

}  // namespace

double textWidth(std::string_view latin1, bool bold, double font_size) {
  double digits = 0;
  for (char c : latin1) digits += glyph(static_cast<unsigned char>(c));
  return fitted(digits, bold, font_size);
}

double widthFor(std::size_t chars, bool bold, double font_size) {
  return fitted(static_cast<double>(chars), bold, font_size);
}

}  // namespace kex::report
