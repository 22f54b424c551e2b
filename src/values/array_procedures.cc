// The procedures over `array` and `kexarray`, each a forward to the method
// of the object given as the first argument:
//
//   a = xarray 3 2
//   xset a 1 1 "x"
//   ? xget a 1 1
//
// Besides the library's own (xarray, xassign, xfind, xset, xaddto, xget,
// xsort, xatope, xcopy, xcprow, xinscol, xdelcol, xclone), the operations
// that have no procedure of their own are reachable as xkexarray (a new
// kexarray), xchecksize, xdump, and xrows, xcolumns (the fields; xtope,
// for every container, is with the stack's and collection's procedures).
#include <string>

#include "base/error.h"
#include "runtime/registry.h"
#include "values/array.h"
#include "values/kex_array.h"

namespace kex::util {
namespace {

GridObject& gridArg(const Args& args, std::string_view procedure) {
  if (auto g = args[0].as<GridObject>()) return *g;
  throw Error(ErrorKind::kArgument,
              std::string(procedure) + ": the first argument is not an array");
}

Array& arrayArg(const Args& args, std::string_view procedure) {
  if (auto a = args[0].as<Array>()) return *a;
  throw Error(ErrorKind::kArgument, std::string(procedure) + ": the argument is not an array");
}

}  // namespace
}  // namespace kex::util

using kex::Value;
using kex::util::arrayArg;
using kex::util::gridArg;

KEX_PROCEDURE(xarray, "[rows N], [columns N] -> O",
              "A new array of rows by columns (1 for a size left out).") {
  return kex::util::xarray(args[0], args[1]);
}

KEX_PROCEDURE(xkexarray, "[rows N], [columns N] -> O",
              "A new kexarray of rows by columns (1 for a size left out).") {
  return Value(kex::ObjectRef(kex::util::makeKexArray(args[0], args[1])));
}

KEX_PROCEDURE(xassign, "array O, row N, [value X...]",
              "Fills the row's columns with the values in order (up to 19).") {
  std::vector<Value> values;
  for (std::size_t i = 2; i < args.size() && i < 21; ++i) values.push_back(args[i]);
  gridArg(args, "xassign").assign(args[1], values);
  return Value();
}

KEX_PROCEDURE(xfind, "array O, value X, [column N], [limit N] -> N",
              "The first row up to limit (the rows in use) whose cell in the column equals the "
              "value, or 0.") {
  return Value(gridArg(args, "xfind").find(args[1], args[2], args[3]));
}

KEX_PROCEDURE(xset, "array O, row N, column N, value X",
              "Stores the value in the cell, growing the array by steps of 10 rows when needed.") {
  gridArg(args, "xset").set(args[1], args[2], args[3]);
  return Value();
}

KEX_PROCEDURE(xaddto, "array O, row N, column N, value X",
              "Adds the value to the cell: numbers add, texts join.") {
  gridArg(args, "xaddto").addto(args[1], args[2], args[3]);
  return Value();
}

KEX_PROCEDURE(xget, "array O, row N, [column N] -> X",
              "The value of the cell (column 1 when left out).") {
  return gridArg(args, "xget").get(args[1], args[2]);
}

KEX_PROCEDURE(
    xsort, "array O, [column N], [count N], [order X]",
    "Sorts rows 1 to count by the column: ascending, or descending when order is not empty.") {
  gridArg(args, "xsort").sort(args[1], args[2], args[3]);
  return Value();
}

KEX_PROCEDURE(xatope, "array O, [rows N]", "Sets the number of rows in use of the array.") {
  auto& grid = gridArg(args, "xatope");
  if (!args[1].isNumber() && !args[1].empty())
    throw kex::Error(kex::ErrorKind::kArgument, "xatope: the row count is not a number");
  grid.setTope(kex::util::wholeSubscript(args[1].number()));
  return Value();
}

KEX_PROCEDURE(xcopy, "array O, source O",
              "Makes the array a copy of the source array's cells and shape.") {
  auto& grid = gridArg(args, "xcopy");
  const auto source = args[1].as<kex::util::GridObject>();
  if (!source) throw kex::Error(kex::ErrorKind::kArgument, "xcopy: the source is not an array");
  grid.copy(source->grid());
  return Value();
}

KEX_PROCEDURE(xcprow, "array O, source N, destination N",
              "Copies row source over row destination, growing the array when needed.") {
  gridArg(args, "xcprow").cprow(args[1], args[2]);
  return Value();
}

KEX_PROCEDURE(xinscol, "array O, column N", "Inserts an empty column before the given one.") {
  gridArg(args, "xinscol").inscol(args[1]);
  return Value();
}

KEX_PROCEDURE(xdelcol, "array O, column N", "Removes a column of the array.") {
  gridArg(args, "xdelcol").delcol(args[1]);
  return Value();
}

KEX_PROCEDURE(xclone, "array O -> O", "A new array with the same cells and shape.") {
  return Value(kex::ObjectRef(arrayArg(args, "xclone").clone()));
}

KEX_PROCEDURE(xchecksize, "array O, row N",
              "Grows the array by steps of 10 rows until it holds the row.") {
  gridArg(args, "xchecksize").checksize(args[1]);
  return Value();
}

KEX_PROCEDURE(xdump, "array O -> C", "Rows 1 to 10 of the array as text, one line each.") {
  return Value(arrayArg(args, "xdump").dump());
}

KEX_PROCEDURE(xrows, "array O -> N", "The number of rows allocated in the array.") {
  return Value(gridArg(args, "xrows").rows());
}
KEX_PROCEDURE(xcolumns, "array O -> N", "The number of columns of the array.") {
  return Value(gridArg(args, "xcolumns").columns());
}
