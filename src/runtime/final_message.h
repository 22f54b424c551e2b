// The final message box of a run.
#pragma once

#include "base/value.h"

namespace kex {

// Shows a value as text (as the status line turns it into text: a date in
// the process form, a number as 10 characters with 2 decimals, a date-time
// as its text; trailing blanks are kept) in a box with the exclamation icon
// and an OK button, titled with the active window's caption. Returns when
// the user presses OK.
void finalMessage(const Value& value);

}  // namespace kex
