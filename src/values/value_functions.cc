/*
 * Converts values between kinds and reads numbers and date-times out of free text. xcast picks a
 * conversion by the target letter and the kind of the source, handing texts to leadingNumber,
 * dateFromText or dateTimeFromText; pairs without a conversion drop through to an empty value. The
 * text readers report bad input through their result, 0 or an empty date-time, while the digit and
 * time helpers below them pass -1 upward. xmin stands apart and picks between two values of one
 * kind.
 */
#include "values/value_functions.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/latin1.h"
#include "runtime/date_text.h"

namespace kex {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads up to `max_digits` digits at `pos`; -1 when there are none.
int readNumber(std::string_view s, std::size_t& pos, int max_digits) {
  int n = 0, digits = 0;
  // Digits beyond the limit stay unread for the caller: "123" with a limit of 2 gives 12 and
  // leaves "3", which timeFromText rejects because it is no AM/PM mark.
  while (pos < s.size() && isDigit(s[pos]) && digits < max_digits) {
    n = n * 10 + (s[pos++] - '0');
    ++digits;
  }
  return digits == 0 ? -1 : n;
}

// "hh[:mm[:ss]]" with an optional AM/PM; seconds of the day or -1.
int timeFromText(std::string_view s) {
  std::size_t pos = 0;
  int parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      // A missing ":" ends the loop with the remaining parts at 0, but a ":" must have digits
      // after it: "7" is 7:00:00, while "7:" gives -1.
      if (pos >= s.size() || s[pos] != ':') break;
      ++pos;
    }
    const int n = readNumber(s, pos, 2);
    if (n < 0) return -1;
    parts[i] = n;
  }
  const std::string_view rest = trim(s.substr(pos));
  int hour = parts[0];
  if (!rest.empty()) {
    const bool pm = equalsNoCase(rest, "PM") || equalsNoCase(rest, "P");
    const bool am = equalsNoCase(rest, "AM") || equalsNoCase(rest, "A");
    if ((!pm && !am) || hour < 1 || hour > 12) return -1;
    // The remainder turns 12 into 0 before the PM shift, so 12 AM is hour 0 and 12 PM hour 12;
    // 7:30 PM gives 19 * 3600 + 30 * 60 = 70200.
    hour = hour % 12 + (pm ? 12 : 0);
  }
  if (hour > 23 || parts[1] > 59 || parts[2] > 59) return -1;
  return hour * 3600 + parts[1] * 60 + parts[2];
}

std::string wholeNumberText(double n) {
  const double r = std::round(n);
  if (!std::isfinite(r)) return std::isnan(r) ? "nan" : (r > 0 ? "inf" : "-inf");
  char buf[400];
  // Zero is passed as a literal because -0.3 rounds to minus zero, which would print as "-0". The
  // largest finite double has 309 digits, so the buffer holds any result.
  std::snprintf(buf, sizeof buf, "%.0f", r == 0 ? 0.0 : r);
  return buf;
}

// The C locale, for reading numbers with "." as their decimal point whatever
// locale the process runs in (a toolkit may set it from the environment, and
// a decimal comma there would make strtod stop at the point).
locale_t cLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

}  // namespace

std::string xtype(const Value& v) { return std::string(1, v.kind()); }

bool xisNull(const Value& v) { return v.isNull(); }

double leadingNumber(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  const std::size_t start = pos;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
  const std::size_t int_start = pos;
  while (pos < s.size() && isDigit(s[pos])) ++pos;
  bool digits = pos > int_start;
  if (pos < s.size() && s[pos] == '.') {
    const std::size_t frac_start = ++pos;
    while (pos < s.size() && isDigit(s[pos])) ++pos;
    // Digits on one side of the point are enough: ".5" and "5." are numbers, while "-" and "."
    // give 0.
    digits = digits || pos > frac_start;
  }
  if (!digits) return 0;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    std::size_t exp = pos + 1;
    if (exp < s.size() && (s[exp] == '+' || s[exp] == '-')) ++exp;
    const std::size_t exp_digits = exp;
    while (exp < s.size() && isDigit(s[exp])) ++exp;
    // The exponent counts when at least one digit follows it: "2e3" reads as 2000, but "2e+" stops
    // before the "e" and reads as 2.
    if (exp > exp_digits) pos = exp;
  }
  // strtod only ever sees the plain decimal number scanned above (never
  // "inf", "nan" or a hexadecimal form), in the C locale.
  const std::string number(s.substr(start, pos - start));
  const double n = strtod_l(number.c_str(), nullptr, cLocale());
  // A number too large for a double, such as 1e999, comes back from strtod as infinity and is
  // turned into 0.
  return std::isfinite(n) ? n : 0;
}

DateTime dateTimeFromText(std::string_view text) {
  const std::string_view t = trim(text);
  std::string_view date_part = t, time_part;
  // The time begins at the blank-separated word holding the first ":".
  const std::size_t colon = t.find(':');
  if (colon != std::string_view::npos) {
    // Searching backwards from the colon keeps a trailing mark with the time: "01/07/25 7:30 PM"
    // splits into "01/07/25" and "7:30 PM". With no blank before the colon there is no date part,
    // and the result is empty.
    const std::size_t blank = t.rfind(' ', colon);
    if (blank == std::string_view::npos) return {};
    date_part = trim(t.substr(0, blank));
    time_part = trim(t.substr(blank + 1));
  }
  const Date d = dateFromText("", date_part);
  if (d.empty()) return {};
  if (time_part.empty()) return DateTime(d, 0, 0, 0);
  const int seconds = timeFromText(time_part);
  if (seconds < 0) return {};
  return DateTime(d, seconds / 3600, seconds / 60 % 60, seconds % 60);
}

Value xcast(const Value& v, std::string_view letter_text) {
  const char letter = letter_text.empty() ? '\0' : upperLatin1(letter_text.front());
  const char from = v.kind();
  // The letter is already upper-cased, so "n" leaves a number unchanged. An empty letter text has
  // become '\0', which matches no case below and ends in emptyOfKind.
  if (from == letter) return v;
  switch (letter) {
    case 'C':
      if (v.isDate()) return Value(dateText(v.date()));
      if (v.isNumber()) return Value(wholeNumberText(v.number()));
      if (v.isDateTime()) return Value(dateTimeText(v.dateTime()));
      break;
    case 'N':
      if (v.isText()) return Value(leadingNumber(v.text()));
      break;
    case 'D':
      if (v.isText()) return Value(dateFromText("", v.text()));
      if (v.isDateTime()) return Value(v.dateTime().date());
      break;
    case 'T':
      if (v.isDate()) return Value(DateTime(v.date(), 0, 0, 0));
      if (v.isText()) return Value(dateTimeFromText(v.text()));
      break;
    default:
      break;
  }
  return Value::emptyOfKind(letter);
}

Value xmin(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return a;
  // b has to be strictly smaller to win, so ties, a NaN on either side and kinds without a branch
  // below all leave a. Since the kinds are equal by now, testing a alone picks the accessor for
  // both.
  bool b_smaller = false;
  if (a.isNumber()) {
    b_smaller = b.number() < a.number();
  } else if (a.isText()) {
    b_smaller = b.text() < a.text();
  } else if (a.isDate()) {
    b_smaller = b.date() < a.date();
  } else if (a.isDateTime()) {
    b_smaller = b.dateTime() < a.dateTime();
  } else if (a.isLogical()) {
    b_smaller = !b.logical() && a.logical();
  }
  return b_smaller ? b : a;
}

}  // namespace kex
