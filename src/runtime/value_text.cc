#include "runtime/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/latin1.h"
#include "runtime/date_text.h"
#include "runtime/environment.h"

namespace kex {
namespace {

// A number as 10 characters, right-aligned, with 2 decimals and the
// environment's decimal point. A number too wide for 10 characters keeps
// all its digits rather than showing a cut or starred field.
std::string statusNumberText(double n) {
  if (std::isnan(n)) return padLeft("NaN", 10);
  if (std::isinf(n)) return padLeft(n < 0 ? "-Inf" : "Inf", 10);
  char buf[400];
  std::snprintf(buf, sizeof buf, "%10.2f", n);
  std::string out = buf;
  if (out == "     -0.00") out = "      0.00";
  const char point = environment().decimal_point;
  if (point != '.') {
    for (char& c : out) {
      if (c == '.') c = point;
    }
  }
  return out;
}

std::string printedDateTimeText(DateTime t) {
  if (t.empty()) return dateText(Date());
  char buf[32];
  std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", t.hour(), t.minute(), t.second());
  return dateText(t.date()) + buf;
}

std::string objectText(const ObjectRef& o, ValueTextForm form) {
  if (!o) return ".NULL.";
  if (form == ValueTextForm::kStatusLine) return "(Object)";
  return "(" + std::string(o->className()) + ")";
}

}  // namespace

std::string plainNumberText(double n) {
  if (std::isnan(n)) return "NaN";
  if (std::isinf(n)) return n > 0 ? "Inf" : "-Inf";
  if (n == 0) return "0";  // also minus zero
  // Fixed notation of the shortest digits that read back as the same double;
  // 1e308 needs 309 digits, so the buffer holds any finite double.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

std::string valueText(const Value& value, ValueTextForm form) {
  const bool status = form == ValueTextForm::kStatusLine;
  switch (value.kind()) {
    case 'C':
      return value.text();
    case 'N':
      return status ? statusNumberText(value.number()) : plainNumberText(value.number());
    case 'D':
      return dateText(value.date());
    case 'T':
      return status ? dateTimeText(value.dateTime()) : printedDateTimeText(value.dateTime());
    case 'L':
      return value.logical() ? ".T." : ".F.";
    case 'X':
      return ".NULL.";
    case 'O':
      return objectText(value.object(), form);
    default:
      return "";
  }
}

}  // namespace kex
