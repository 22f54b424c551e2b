// Kinds of values and conversions between them.
#pragma once

#include <string>
#include <string_view>

#include "base/value.h"

namespace kex {

// The kind letter of the value: C N D T L O, X for null, U for undefined
// (what an argument left out is).
std::string xtype(const Value& v);
bool xisNull(const Value& v);

// The value converted to the kind named by the letter (any case):
//   same kind              the value unchanged
//   date -> text           the process date form ("01/07/25")
//   text -> date           read in the process date form; no date: empty
//   number -> text         rounded to a whole number (12.75 gives "13")
//   text -> number         the leading number of the text, 0 when none
//   date -> date-time      midnight of that date
//   date-time -> date      its date
//   text -> date-time      read in the process date and time form
//   date-time -> text      written in the process date and time form
// Any other pair gives the empty value of the requested kind (text, number,
// date, date-time, logical), and null for any other letter.
Value xcast(const Value& v, std::string_view letter);

// The numeric value of the number at the start of the text (leading blanks
// skipped; sign, digits, decimals, exponent), 0 when there is none.
double leadingNumber(std::string_view text);
// A date-time read in the process form: the date, then optionally a time
// "hh[:mm[:ss]]" with an optional AM/PM. No date, or no valid time: empty.
DateTime dateTimeFromText(std::string_view text);

// The smaller of two values of the same kind (numbers, texts byte by byte,
// dates, date-times, logicals); `a` when they are equal, of different kinds
// or not comparable.
Value xmin(const Value& a, const Value& b);

}  // namespace kex
