#include "runtime/status_line.h"

#include <cmath>
#include <cstdio>

#include "base/latin1.h"
#include "runtime/date_text.h"
#include "runtime/environment.h"
#include "runtime/ui.h"

namespace kex {
namespace {

// A number as 10 characters, right-aligned, with 2 decimals and the
// environment's decimal point. A number too wide for 10 characters keeps
// all its digits rather than showing a cut or starred field.
std::string numberText(double n) {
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

}  // namespace

std::string valueText(const Value& value) {
  switch (value.kind()) {
    case 'C':
      return value.text();
    case 'N':
      return numberText(value.number());
    case 'D':
      return dateText(value.date());
    case 'T':
      return dateTimeText(value.dateTime());
    case 'L':
      return value.logical() ? ".T." : ".F.";
    case 'X':
      return ".NULL.";
    case 'O':
      return value.object() ? "(Object)" : ".NULL.";
    default:
      return "";
  }
}

std::string statusText(const Value& value) { return std::string(trimRight(valueText(value))); }

void showStatus(const Value& value) { ui::current().showStatus(statusText(value)); }

Value msgnw(const Value& value) {
  showStatus(value);
  return Value(0);
}

}  // namespace kex
