// `array`: the library's two-dimensional grid of values, the object every
// routine returns when it returns a table.
//
//   auto a = kex::util::makeArray(3, 2);   // what the procedure xarray does
//   a->set(25, 2, "x");                    // grows to 31 rows, tope 25
//   a->get(25, 2);                         // "x"
//   a->grid().at(1, 1);                    // direct read by the owner
//
// Its find compares texts exactly (trailing blanks ignored). On any failure
// inside an operation it shows one report in a message box titled "KEX" and
// raises it to the program's error handler as kex::ReportedError (kind
// kOther), which the handler passes on without showing it a second time:
//
//   <the runtime's message>
//
//   Array dimensions: <rows> x <columns>
//   Array parameters: fila = <row> columna = <column>
//
//   Array dump:
//   <dump()>
//
// with " fila = ..." and " columna = ..." present only when the failing call
// carried a numeric row or column, and line feeds between the lines.
#pragma once

#include <memory>
#include <string>

#include "values/value_grid.h"

namespace kex::util {

class Array : public GridObject {
 public:
  static constexpr std::string_view kClassName = "array";
  std::string_view className() const override { return kClassName; }

  // A new array with the same cells and shape; its tope is 0.
  std::shared_ptr<Array> clone() const;

  // Rows 1 to at most 10, one line each: "01: " then every cell's text
  // followed by "; ", then a line feed. Objects show as "object", other
  // values in the runtime's default text form.
  std::string dump() const;

  // The failure report above, for the given message and call arguments.
  std::string errorReport(std::string_view message, const Value* row, const Value* column) const;

  [[noreturn]] void fail(std::string_view message, const Value* row,
                         const Value* column) const override;

 protected:
  TextRule findRule() const override { return TextRule::kExact; }
};

// xarray(rows, columns): a new array of that size (an empty argument counts
// as 1). Fails, as the array's own failure, for a size below 1 or too large.
std::shared_ptr<Array> makeArray(const Value& rows = Value(), const Value& columns = Value());

// The same as a Value, ready for a kex variable or a cell.
Value xarray(const Value& rows = Value(), const Value& columns = Value());

}  // namespace kex::util
