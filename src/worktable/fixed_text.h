// Numbers as fixed-point text: the hot path of the text exports.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <system_error>

#include "worktable/column.h"

namespace kex::worktable {

// "00" "01" ... "99": two digits per step when writing a number.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// "0", "0.0", "0.00"...: a zero has no sign.
inline std::size_t formatZero(int decimals, char* out) {
  out[0] = '0';
  if (decimals <= 0) return 1;
  out[1] = '.';
  std::memset(out + 2, '0', static_cast<std::size_t>(decimals));
  return static_cast<std::size_t>(decimals) + 2;
}

// The room formatFixed needs at `out`.
inline constexpr std::size_t kFixedTextRoom = 40;

// Writes a number with exactly `decimals` digits after the point (0 to
// kMaxColumnDecimals, as a column holds them) and no leading blanks into out
// (room for kFixedTextRoom bytes); returns the length. A number whose fixed
// form does not fit the room (a double column holding 1e300) is written in
// its shortest form that reads back as the same number ("1e+300").
[[gnu::always_inline]] inline std::size_t formatFixed(double n, int decimals, char* out) {
  // Values are already rounded to their decimals; as a scaled integer they
  // print exactly and fast. Very large ones go through to_chars.
  const double exact = n * powerOfTen(decimals);
  if (!(exact < 9.0e15 && exact > -9.0e15)) {
    auto r = std::to_chars(out, out + kFixedTextRoom, n, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) r = std::to_chars(out, out + kFixedTextRoom, n);
    return static_cast<std::size_t>(r.ptr - out);
  }
  // The cast truncates, so adding a half rounds (no libm call on the way).
  const bool negative = exact < 0;
  auto k = static_cast<unsigned long long>((negative ? -exact : exact) + 0.5);
  if (k == 0) return formatZero(decimals, out);
  char buf[40];
  char* p = buf + sizeof buf;
  for (int i = 0; i < decimals; ++i) {
    *--p = static_cast<char>('0' + k % 10);
    k /= 10;
  }
  if (decimals > 0) *--p = '.';
  while (k >= 100) {
    const auto pair = static_cast<std::size_t>(k % 100) * 2;
    k /= 100;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  }
  if (k >= 10) {
    const auto pair = static_cast<std::size_t>(k) * 2;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  } else {
    *--p = static_cast<char>('0' + k);
  }
  if (negative) *--p = '-';
  const auto len = static_cast<std::size_t>(buf + sizeof buf - p);
  std::memcpy(out, p, len);
  return len;
}

// The length of a text without its trailing blanks, eight bytes a step.
inline std::size_t trimmedLength(const char* s, std::size_t n) {
  static constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (n >= 8 && std::memcmp(s + n - 8, kBlanks, 8) == 0) n -= 8;
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

}  // namespace kex::worktable
