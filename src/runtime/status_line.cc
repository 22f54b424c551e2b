/*
 * Formats a value as right-trimmed text and passes it to the current user interface.
 */
#include "runtime/status_line.h"

#include "base/latin1.h"
#include "runtime/ui.h"
#include "runtime/value_text.h"

namespace kex {

std::string statusText(const Value& value) {
  // Leading blanks stay, so 5 keeps its right-aligned column.
  return std::string(trimRight(valueText(value, ValueTextForm::kStatusLine)));
}

void showStatus(const Value& value) { ui::current().showStatus(statusText(value)); }

Value msgnw(const Value& value) {
  showStatus(value);
  return Value(0);
}

}  // namespace kex
