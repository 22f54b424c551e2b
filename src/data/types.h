// The types a declared statement binds, without the ODBC headers: what the
// procedures above the data-access layer see.
//
// Dates cross as text: a date parameter is sent as "YYYY-MM-DD" ("0001-01-01"
// for the empty date); a date column is read as text of up to 24 characters
// and a blank text, or one whose year is below 100, reads as the empty date.
#pragma once

#include <string>
#include <string_view>

#include "base/date.h"

namespace kex::data {

// Return codes of the layer's own calls: the classifier's input.
inline constexpr int kRcOk = 0;
inline constexpr int kRcNoData = 100;
inline constexpr int kRcError = -1;

// Binding types of result columns and program types of parameters.
enum class CType { kShort, kLong, kDouble, kDate, kText };
// SQL types of parameters.
enum class SqlType { kNumeric, kText, kDate };

// The width of a date column's text.
inline constexpr int kDateTextWidth = 24;

// A date as the contract sends it; the empty date is "0001-01-01".
std::string dateToSqlText(Date date);
// The same ten characters written into `out`, NUL-terminated, without
// building a string (every line's update sends a date).
void writeSqlDate(Date date, char (&out)[11]);
// A date column's text as the contract reads it.
Date dateFromSqlText(std::string_view text);

}  // namespace kex::data
