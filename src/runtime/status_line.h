// The status line: one line of text at the foot of the main window (a
// rewritten line of the terminal in the console).
//
// A value is shown in its status-line form (runtime/value_text.h: a number
// as 10 characters right-aligned with 2 decimals, 5 is "      5.00"), then
// the trailing blanks are removed. While the error handler's message window
// is open, the user interface writes the text into it, preceded by one
// blank.
#pragma once

#include <string>

#include "base/value.h"

namespace kex {

// The text the status line shows for a value.
std::string statusText(const Value& value);
// Shows a value on the status line of the current user interface.
void showStatus(const Value& value);
// The library's msgnw: shows its argument on the status line; returns 0.
Value msgnw(const Value& value);

}  // namespace kex
