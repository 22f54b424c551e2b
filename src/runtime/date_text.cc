/*
 * Converts dates between text and Date values, with the field order, year width and clock taken
 * from an order code, a format number or the process environment. Reading scans three runs of
 * digits first and gives them their meaning as day, month or year afterwards, so one scanner
 * serves all the orders. Writing goes through joinFields(), which also shapes the blanks of an
 * empty date. The environment is read anew on each call, so a changed setting affects the next
 * conversion.
 */
#include "runtime/date_text.h"

#include <array>
#include <cstdio>

#include "runtime/environment.h"

namespace kex {
namespace {

enum class Field { kDay, kMonth, kYear };

std::array<Field, 3> fieldsOf(DateOrder order) {
  switch (order) {
    case DateOrder::kMonthDayYear:
      return {Field::kMonth, Field::kDay, Field::kYear};
    case DateOrder::kYearMonthDay:
      return {Field::kYear, Field::kMonth, Field::kDay};
    case DateOrder::kDayMonthYear:
      break;
  }
  return {Field::kDay, Field::kMonth, Field::kYear};
}

// Only the first character counts: "D4" gives day/month/year, while "4D" starts with no order
// letter and falls back to the environment's order.
DateOrder orderOf(std::string_view code) {
  if (!code.empty()) {
    switch (code[0]) {
      case 'D':
      case 'd':
        return DateOrder::kDayMonthYear;
      case 'M':
      case 'm':
        return DateOrder::kMonthDayYear;
      case 'Y':
      case 'y':
        return DateOrder::kYearMonthDay;
      default:
        break;
    }
  }
  return environment().date_order;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSeparator(char c) { return c == '/' || c == '-' || c == '.' || c == ' '; }

// One field's digits as written.
struct Digits {
  int value = 0;
  std::size_t count = 0;
};

// The remainder cuts a year to its last two digits (2025 gives "25") and leaves days and months as
// they are (7 gives "07").
std::string twoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}

std::string fourDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", n);
  return buf;
}

// The fields of a date in an order, each as text; the empty date gives
// blanks of the same widths.
std::string joinFields(Date date, std::array<Field, 3> order, bool four_digit_year,
                       std::string_view separator) {
  const CivilDate fields = date.civil();
  std::string out;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0) out += separator;
    const bool year = order[i] == Field::kYear;
    // Blanks take the width the digits would have, so an empty date in dd/mm/yyyy is two, two and
    // four blanks around the separators and columns stay aligned.
    const std::size_t width = year && four_digit_year ? 4 : 2;
    if (date.empty()) {
      out.append(width, ' ');
    } else if (year) {
      out += four_digit_year ? fourDigits(fields.year) : twoDigits(fields.year);
    } else {
      out += twoDigits(order[i] == Field::kDay ? fields.day : fields.month);
    }
  }
  return out;
}

}  // namespace

// Every failure returns the empty date, so a caller cannot tell a blank text from a malformed one.
Date dateFromText(std::string_view order_code, std::string_view text) {
  const bool four_digit_year = order_code.find('4') != std::string_view::npos;
  const std::array<Field, 3> order = fieldsOf(orderOf(order_code));

  std::size_t pos = 0;
  const auto skipBlanks = [&] {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  };
  skipBlanks();
  if (pos == text.size()) return Date();

  std::array<Digits, 3> digits{};
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0) {
      // At least one separator is required, but a run of them passes, mixed or not: "1 - 7/25"
      // reads like "1/7/25".
      const std::size_t start = pos;
      while (pos < text.size() && isSeparator(text[pos])) ++pos;
      if (pos == start) return Date();
    }
    // The limit of five digits keeps the value far from overflow and still lets an overlong field
    // be seen: a count of 5 fails the width checks below, and a sixth digit fails as a missing
    // separator or as trailing text.
    while (pos < text.size() && isDigit(text[pos]) && digits[i].count < 5) {
      digits[i].value = digits[i].value * 10 + (text[pos] - '0');
      ++digits[i].count;
      ++pos;
    }
    if (digits[i].count == 0) return Date();
  }
  skipBlanks();
  if (pos != text.size()) return Date();

  int year = 0, month = 0, day = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Digits& d = digits[i];
    switch (order[i]) {
      case Field::kDay:
        if (d.count > 2) return Date();
        day = d.value;
        break;
      case Field::kMonth:
        if (d.count > 2) return Date();
        month = d.value;
        break;
      case Field::kYear:
        // Under "D", "1/7/25" goes through the century window and gives 2025 with base century 19
        // and rollover 40, while "1/7/2025" is taken as written. Under "D4" the two-digit form is
        // refused, and three digits are refused under any code.
        if (d.count == 4) {
          year = d.value;
        } else if (!four_digit_year && d.count <= 2) {
          const Environment& env = environment();
          year = expandTwoDigitYear(d.value, env.base_century, env.rollover);
        } else {
          return Date();
        }
        break;
    }
  }
  // Only digit counts were checked so far; whether the day exists in that month is left to
  // fromCivil.
  return Date::fromCivil(year, month, day);
}

std::string dateToText(Date date, std::optional<int> format, std::string_view separator) {
  if (!format || *format < 0 || *format > 6) return dateText(date);
  if (separator.empty()) separator = "/";
  static constexpr std::array<Field, 3> kYmd = {Field::kYear, Field::kMonth, Field::kDay};
  static constexpr std::array<Field, 3> kMdy = {Field::kMonth, Field::kDay, Field::kYear};
  static constexpr std::array<Field, 3> kDmy = {Field::kDay, Field::kMonth, Field::kYear};
  switch (*format) {
    case 1:
      return joinFields(date, kMdy, false, separator);
    case 2:
      return joinFields(date, kDmy, false, separator);
    case 3:
      return joinFields(date, kMdy, true, separator);
    case 4:
      return joinFields(date, kDmy, true, separator);
    case 5:
      return joinFields(date, kYmd, false, separator);
    default:
      return joinFields(date, kYmd, true, separator);  // 0 and 6
  }
}

std::string dateText(Date date) {
  const Environment& env = environment();
  return joinFields(date, fieldsOf(env.date_order), env.four_digit_year, "/");
}

std::string dateTimeText(DateTime t) {
  std::string out = dateText(t.date());
  // The blanks match the length of a written time, 9 characters on the 24-hour clock and 12 with
  // AM or PM, so an empty value fills the same column.
  if (t.empty()) return out + (environment().hours24 ? "   :  :  " : "   :  :     ");
  char buf[32];
  if (environment().hours24) {
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", t.hour(), t.minute(), t.second());
  } else {
    // Hours 0 and 12 both show as 12, told apart by AM and PM; 14 shows as 02 PM.
    const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d %s", h12, t.minute(), t.second(),
                  t.hour() < 12 ? "AM" : "PM");
  }
  return out + buf;
}

}  // namespace kex
