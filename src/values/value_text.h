// The runtime's default text form of a value: what `?` prints and what an
// array's dump shows in each cell.
//
//   text       the text itself (Latin-1 bytes, unchanged)
//   number     plain decimal form, as few digits as give back the same double,
//              never an exponent: 3, 12.5, -0.25, 100000000000000000000;
//              minus zero prints 0; NaN and infinities print NaN, Inf, -Inf
//   date       the process date form (dd/mm/yy as the program runs, dd/mm/yyyy
//              with four-digit years); the empty date "  /  /  "
//   date-time  its date so, a blank and hh:mm:ss on the 24-hour clock; the
//              empty one as the empty date
//   logical    .T. or .F.
//   null       .NULL.
//   object     (the class name in brackets): (array), (stack)
//   undefined  the empty text (an argument left out has no text of its own)
#pragma once

#include <string>

#include "base/value.h"

namespace kex::util {

std::string defaultText(const Value& value);

// A number in the plain decimal form above.
std::string numberText(double n);

}  // namespace kex::util
