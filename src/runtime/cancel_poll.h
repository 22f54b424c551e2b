// The cancel poll that batch procedures run between two rows: Esc asks
// whether to stop, every other key is swallowed.
#pragma once

#include <string_view>

namespace kex {

// The question and notice that the batch procedures pass (Latin-1).
inline constexpr std::string_view kCancelQuestion =
    "\xBF"
    "Cancela el programa? (S/N)";
inline constexpr std::string_view kCancelNotice = "Programa cancelado por el usuario";

// When `cancelled` is already set, returns at once. Otherwise takes one key
// from the keyboard without waiting; none, or a key other than Esc, returns
// (that key is consumed; F1 opens the help first). On Esc the flag is cleared and `question` is
// asked in a Yes/No box (question icon, No the default, titled with the active window's caption);
// Yes sets the flag. The caller decides where to stop.
//
// `notice` belongs on the current line of a report being printed; no report
// prints from the batch procedures, so it is not shown.
void cancelPoll(std::string_view question, std::string_view notice, bool& cancelled);

}  // namespace kex
