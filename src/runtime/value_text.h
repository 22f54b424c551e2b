// A value written as text, in the two forms the library shows values in:
// printed (what `?` prints and an array's dump shows in each cell) and on
// the status line (also the final message box and the application grid).
//
//   text       the text itself (Latin-1 bytes, unchanged), in both forms
//   number     printed: plain decimal form, as few digits as give back the
//              same double, never an exponent: 3, 12.5, -0.25,
//              100000000000000000000; minus zero prints 0; NaN and
//              infinities print NaN, Inf, -Inf
//              status line: 10 characters right-aligned with 2 decimals and
//              the environment's decimal point (5 is "      5.00"); a number
//              too wide keeps all its digits; NaN, Inf, -Inf right-aligned
//   date       the process date form (dd/mm/yy as the program runs, dd/mm/yyyy
//              with four-digit years); the empty date "  /  /  "
//   date-time  its date so and a blank, then
//              printed: hh:mm:ss on the 24-hour clock, whatever the
//              environment's, so that a printed date-time reads the same in
//              every run; the empty one as the empty date
//              status line: the time on the environment's clock (24-hour,
//              or 12-hour with AM/PM); the empty one with blank time fields
//   logical    .T. or .F.
//   null       .NULL.
//   object     printed: the class name in brackets: (array), (stack)
//              status line: (Object)
//              a null reference .NULL. in both
//   undefined  the empty text (an argument left out has no text of its own)
#pragma once

#include <string>

#include "base/value.h"

namespace kex {

enum class ValueTextForm { kPrinted, kStatusLine };

std::string valueText(const Value& value, ValueTextForm form);

// A number in the printed form above.
std::string plainNumberText(double n);

}  // namespace kex
