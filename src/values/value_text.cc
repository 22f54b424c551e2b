#include "values/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "runtime/date_text.h"

namespace kex::util {

std::string numberText(double n) {
  if (std::isnan(n)) return "NaN";
  if (std::isinf(n)) return n > 0 ? "Inf" : "-Inf";
  if (n == 0) return "0";  // also minus zero
  // Fixed notation of the shortest digits that read back as the same double;
  // 1e308 needs 309 digits, so the buffer holds any finite double.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

std::string defaultText(const Value& value) {
  switch (value.kind()) {
    case 'C':
      return value.text();
    case 'N':
      return numberText(value.number());
    case 'D':
      return kex::dateText(value.date());
    case 'T': {
      // The time stays on the 24-hour clock whatever the environment's, so
      // that a printed date-time reads the same in every run.
      const DateTime t = value.dateTime();
      if (t.empty()) return kex::dateText(Date());
      char buf[32];
      std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", t.hour(), t.minute(), t.second());
      return kex::dateText(t.date()) + buf;
    }
    case 'L':
      return value.logical() ? ".T." : ".F.";
    case 'X':
      return ".NULL.";
    case 'O': {
      const ObjectRef& o = value.object();
      return o ? "(" + std::string(o->className()) + ")" : ".NULL.";
    }
    default:
      return "";
  }
}

}  // namespace kex::util
