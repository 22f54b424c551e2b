#include "values/array.h"

#include <algorithm>
#include <cstdio>

#include "base/error.h"
#include "runtime/error_handler.h"
#include "runtime/ui.h"
#include "runtime/value_text.h"

namespace kex::util {

std::shared_ptr<Array> Array::clone() const {
  auto copy = std::make_shared<Array>();
  copy->replaceGrid(grid());
  return copy;  // tope 0
}

std::string Array::dump() const {
  std::string out;
  const long shown = std::min(rows(), 10L);
  for (long r = 1; r <= shown; ++r) {
    char number[24];
    std::snprintf(number, sizeof number, "%02ld: ", r);
    out += number;
    for (long c = 1; c <= columns(); ++c) {
      const Value& v = grid().at(r, c);
      out += v.isObject() ? std::string("object") : valueText(v, ValueTextForm::kPrinted);
      out += "; ";
    }
    out += '\n';
  }
  return out;
}

std::string Array::errorReport(std::string_view message, const Value* row,
                               const Value* column) const {
  std::string out(message);
  out += "\n\nArray dimensions: " + std::to_string(rows()) + " x " + std::to_string(columns());
  out += "\nArray parameters:";
  if (row && row->isNumber()) out += " fila = " + plainNumberText(row->number());
  if (column && column->isNumber()) out += " columna = " + plainNumberText(column->number());
  out += "\n\nArray dump:\n";
  out += dump();
  return out;
}

void Array::fail(std::string_view message, const Value* row, const Value* column) const {
  const std::string report = errorReport(message, row, column);
  ui::current().message({report, "KEX", ui::Icon::kStop, ui::Buttons::kOk, 1});
  // Shown once here: the error handler lets a reported error through
  // without repeating the operation or showing it again.
  throw ReportedError(Error(ErrorKind::kOther, report));
}

std::shared_ptr<Array> makeArray(const Value& rows, const Value& columns) {
  auto a = std::make_shared<Array>();
  a->init(rows, columns);
  return a;
}

Value xarray(const Value& rows, const Value& columns) {
  return Value(ObjectRef(makeArray(rows, columns)));
}

}  // namespace kex::util
