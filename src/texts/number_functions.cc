#include "texts/number_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/value_text.h"

namespace kex {
namespace {

// Decimal places a double can carry meaningfully; beyond them the digits
// are written as zeros.
constexpr int kMaxDecimals = 15;

std::string fixed(double n, int decimals) {
  const int shown = std::clamp(decimals, 0, kMaxDecimals);
  const int size = std::snprintf(nullptr, 0, "%.*f", shown, n);
  std::string out(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(out.data(), out.size(), "%.*f", shown, n);
  out.pop_back();
  if (decimals > shown) {
    if (shown == 0) out += '.';
    out.append(static_cast<std::size_t>(decimals - shown), '0');
  }
  return out;
}

// Writes the rounded number into the picture `out` (a copy of the mask
// whose integer part ends at `int_end`): the integer digits right to left
// into the "9" positions, a "," where a digit stands to its left, the minus
// sign just left of the first digit and blanks before; then the decimals
// left to right. Other characters of the mask stay. False when the integer
// digits or the sign find no position left.
bool layNumber(std::string& out, std::size_t int_end, bool has_int_positions, double rounded,
               int decimals) {
  const std::string digits = fixed(std::fabs(rounded), decimals);
  const std::size_t dot = digits.find('.');
  std::string int_digits = digits.substr(0, dot);
  if (int_digits == "0" && !has_int_positions) int_digits.clear();  // ".99" shows no zero

  std::size_t left = int_digits.size();
  bool sign_written = !(rounded < 0);
  for (std::size_t i = int_end; i-- > 0;) {
    const char position = out[i];
    if (position != '9' && position != ',') continue;
    if (left > 0) {
      if (position == '9') out[i] = int_digits[--left];
    } else if (!sign_written) {
      out[i] = '-';
      sign_written = true;
    } else {
      out[i] = ' ';
    }
  }
  if (left > 0 || !sign_written) return false;

  const std::string frac_digits = dot == std::string::npos ? "" : digits.substr(dot + 1);
  std::size_t next = 0;
  for (std::size_t i = int_end; i < out.size(); ++i) {
    if (out[i] == '9') out[i] = next < frac_digits.size() ? frac_digits[next++] : '0';
  }
  return true;
}

// The runtime writes "," for groups and "." for the point; the suite's
// texts want them the other way round.
void swapPointAndComma(std::string& s) {
  for (char& c : s) {
    if (c == '.') {
      c = ',';
    } else if (c == ',') {
      c = '.';
    }
  }
}

}  // namespace

double roundHalfAway(double n, int decimals) {
  if (!std::isfinite(n)) return n;
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  const double scale = std::pow(10.0, decimals);
  const double scaled = n * scale;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9007199254740992.0) return n;
  const double r = std::round(scaled) / scale;
  return r == 0 ? 0.0 : r;  // no "-0"
}

double xround(double n) { return roundHalfAway(n, 4); }

double xtrunc(double n) {
  const double r = std::trunc(n * 100) / 100;
  return r == 0 ? 0.0 : r;
}

std::string strx(double n, int width, int decimals) {
  (void)width;  // padding only: the result is trimmed
  // Places beyond what a double carries are zeros that the trimming below
  // takes off again: never write them (a huge count would fill memory).
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  std::string s = fixed(roundHalfAway(n, decimals), decimals);
  if (decimals != 0) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && (s.back() == '.' || s.back() == ',')) s.pop_back();
  }
  return s;
}

std::string xtransform(double n, std::string_view mask) {
  if (mask.empty()) {
    std::string s = plainNumberText(n);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
  }
  const std::size_t int_end = std::min(mask.find('.'), mask.size());
  const std::string_view decimal_part = mask.substr(int_end);
  const int decimals = static_cast<int>(std::count(decimal_part.begin(), decimal_part.end(), '9'));
  const bool has_int_positions = mask.substr(0, int_end).find('9') != std::string_view::npos;

  const double rounded = roundHalfAway(n, decimals);
  std::string out(mask);
  const bool fits =
      std::isfinite(rounded) && layNumber(out, int_end, has_int_positions, rounded, decimals);
  if (!fits) {
    out = mask;
    std::replace(out.begin(), out.end(), '9', '*');
  }
  swapPointAndComma(out);
  return out;
}

int xEAN13B(std::string_view digits) {
  int sum = 0, weight = 3;
  for (std::size_t i = digits.size(); i-- > 0;) {
    const char c = digits[i];
    if (c >= '0' && c <= '9') sum += (c - '0') * weight;
    weight = 4 - weight;
  }
  return (10 - sum % 10) % 10;
}

double buf2dword(std::string_view buffer) {
  double n = 0, scale = 1;
  for (std::size_t i = 0; i < 4; ++i, scale *= 256) {
    if (i < buffer.size()) n += static_cast<unsigned char>(buffer[i]) * scale;
  }
  return n;
}

double buf2word(std::string_view buffer) { return buf2dword(buffer.substr(0, 2)); }

}  // namespace kex
