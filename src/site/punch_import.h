// The time-clock import: the punch file "<drive>:\synel\comm\sintdata.trn"
// that the clock's communication software leaves, loaded line by line into
// the staging table xstr24 (one column string24 of 24 characters), then the
// punches of a date range written anew into the punch table reloj, whose
// index file reloj.kix is kept up to date on every row.
//
// Punch line (positions 1-based; what follows position 24 is not read):
//   1-5 not read   6-7 day   8-9 month   10-11 year (two digits)
//   12 key pressed   13-14 hour   15-16 minute   17-20 person   21-24 code
#pragma once

#include <string>
#include <string_view>

#include "base/date.h"

namespace kex::site {

struct Punch {
  Date date;        // empty when positions 6-11 name no day
  std::string key;  // position 12, blank when the line is shorter
  double time = 0;  // hour + minute / 100: 08:30 is 8.30
  double person = 0;
  double code = 0;
};

Punch parsePunchLine(std::string_view line);

// reloj's index key: day, then person number.
inline constexpr std::string_view kRelojKey = "DTOS(XRELDIA)+STR(XRELPERS,6)";

// Rebuilds reloj (in the current folder) from the punches of the range;
// returns the number of punches written, or -1 (reloj untouched) when the
// punch file is missing.
long xRImport(Date first_date, Date last_date, std::string_view drive);

}  // namespace kex::site
