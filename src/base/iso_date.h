// A civil date as ISO 8601 writes it (YYYY-MM-DD), digit by digit: the
// exports and statements that write one a row would spend more on a
// formatted print than on the rest of their work.
#pragma once

#include "base/date.h"

namespace kex {

// Writes the ten characters of `date` (years 1 to 9999) at `out`, without a
// terminator; returns the place after them.
char* writeIsoDate(const CivilDate& date, char* out);

}  // namespace kex
