// Dates read from and written as text.
//
// The process date form follows the environment (day/month/year with a
// two-digit year, "/" between the fields): 1 July 2025 is "01/07/25". The
// empty date is written as blanks in the same shape ("  /  /  ").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/date.h"

namespace kex {

// Reads a date under an order code: its first letter gives the field order
// ("D" day/month/year, "M" month/day/year, "Y" year/month/day, any case; an
// empty or unknown code takes the environment's order). With the digit "4"
// anywhere in the code the year has four digits; otherwise it has one or
// two, read through the century window (a four-digit year is taken as
// written there too). The fields are separated by "/", "-", "." or blanks.
// A text that is no valid date gives the empty date.
Date dateFromText(std::string_view order_code, std::string_view text);

// Writes a date. Without a format number, or with one outside 0 to 6, the
// process date form. Otherwise the zero-padded fields joined by `separator`
// (an empty separator is "/"):
//   0 yyyy/mm/dd  1 mm/dd/yy  2 dd/mm/yy  3 mm/dd/yyyy  4 dd/mm/yyyy
//   5 yy/mm/dd    6 yyyy/mm/dd
// A two-digit year is the last two digits of the year.
std::string dateToText(Date date, std::optional<int> format = {}, std::string_view separator = "/");

// The process date form ("01/07/25").
std::string dateText(Date date);
// The process date form, a blank and the time on the environment's clock:
// "01/07/25 14:05:09" (24-hour) or "01/07/25 02:05:09 PM".
std::string dateTimeText(DateTime date_time);

}  // namespace kex
