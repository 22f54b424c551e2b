// The runtime's procedures by name: the status line, the last failure, the date-text
// conversions, the settings store and the help procedure.
#include <cmath>
#include <optional>

#include "base/settings_store.h"
#include "platform/suite_path.h"
#include "runtime/date_text.h"
#include "runtime/failure_report.h"
#include "runtime/help.h"
#include "runtime/registry.h"
#include "runtime/status_line.h"

namespace kex {
namespace {

std::optional<int> formatArgument(const Args& args, std::size_t i) {
  if (!args[i].isNumber()) return std::nullopt;
  const double n = args[i].number();
  if (!std::isfinite(n) || n < -1e6 || n > 1e6) return -1;  // outside every format
  return static_cast<int>(n);
}

}  // namespace
}  // namespace kex

using kex::Value;

// msgnw(value): shows the value on the status line; returns 0.
KEX_PROCEDURE(msgnw, "value X -> N", "Shows the value on the status line; returns 0.") {
  return kex::msgnw(args[0]);
}

// xLastError(): the reason of the latest failure of the process.
KEX_PROCEDURE(xLastError, "-> C",
              "The reason of the latest failure in this process (\"\" when none has happened); "
              "reading it changes nothing.") {
  return Value(kex::lastFailure());
}

// dateFromText(order code, text): the date the text gives under the order
// code ("DMY", "MDY", "YMD"; a "4" for four-digit years), or the empty date.
KEX_PROCEDURE(dateFromText, "order C, text C -> D",
              "The date that the text gives under the order code (DMY, MDY or YMD; with 4 for "
              "four-digit years).") {
  return kex::dateFromText(args[0].text(), args[1].text());
}

// dateToText(date, format, separator): the date as text; format 0 to 6, or
// left out for the process date form; the separator "/" when left out.
KEX_PROCEDURE(dateToText, "date D, [format N], [separator C] -> C",
              "The date as text in format 0 to 6 (the process form when left out) with the "
              "separator (/ when left out).") {
  const std::string separator = args[2].isText() && !args[2].text().empty() ? args[2].text() : "/";
  return kex::dateToText(args[0].date(), kex::formatArgument(args, 1), separator);
}

// loadLocals(path): reads the settings file; the number of settings stored.
KEX_PROCEDURE(loadLocals, "file C -> N",
              "Reads the suite's settings file; the number of settings stored.") {
  const auto path = kex::existingSuiteFile(args[0].text());
  if (!path) {
    kex::reportFailure(path.status());
    return 0;
  }
  return kex::loadLocals(*path);
}

// setLocals(key, value): creates or replaces the setting; .T. when stored.
KEX_PROCEDURE(setLocals, "key C, value X -> L",
              "Creates or replaces a setting of the suite's settings; true when stored.") {
  return kex::setLocals(args[0].text(), args[1]);
}

// getLocals(key): the setting, or the empty text.
KEX_PROCEDURE(getLocals, "key C -> X", "The setting of that key, or the empty text.") {
  return kex::getLocals(args[0].text());
}

// HL2(key code): opens the run's help topic for the codes 7 and 8.
KEX_PROCEDURE(HL2, "key N -> L", "Opens the run's help topic for the key codes 7 and 8.") {
  const double code = args[0].number();
  return kex::HL2(code == 7 ? 7 : code == 8 ? 8 : 0);
}
