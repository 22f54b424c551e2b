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
#include "util/array.h"
#include "util/kex_array.h"

namespace kex::util {
namespace {

// Any class derived from GridObject passes, so the callers below need not know which kind of grid
// they were given. The reference is to the object that the argument holds, so use it only within
// the call.
GridObject& gridArg(const Args& args, std::string_view procedure) {
  if (auto g = args[0].as<GridObject>()) return *g;
  throw Error(ErrorKind::kArgument,
              std::string(procedure) + ": the first argument is not an array");
}

// Stricter than gridArg, because clone() and dump() are declared by Array. xclone and xdump come
// through here, and a grid of another class gets this error from them.
Array& arrayArg(const Args& args, std::string_view procedure) {
  if (auto a = args[0].as<Array>()) return *a;
  throw Error(ErrorKind::kArgument, std::string(procedure) + ": the argument is not an array");
}

}  // namespace
}  // namespace kex::util

using kex::Value;
using kex::util::arrayArg;
using kex::util::gridArg;

KEX_PROCEDURE(xarray) { return kex::util::xarray(args[0], args[1]); }

KEX_PROCEDURE(xkexarray) {
  return Value(kex::ObjectRef(kex::util::makeKexArray(args[0], args[1])));
}

KEX_PROCEDURE(xassign) {
  std::vector<Value> values;
  for (std::size_t i = 2; i < args.size() && i < 21; ++i) values.push_back(args[i]);
  gridArg(args, "xassign").assign(args[1], values);
  return Value();
}

KEX_PROCEDURE(xfind) { return Value(gridArg(args, "xfind").find(args[1], args[2], args[3])); }

KEX_PROCEDURE(xset) {
  gridArg(args, "xset").set(args[1], args[2], args[3]);
  return Value();
}

KEX_PROCEDURE(xaddto) {
  gridArg(args, "xaddto").addto(args[1], args[2], args[3]);
  return Value();
}

KEX_PROCEDURE(xget) { return gridArg(args, "xget").get(args[1], args[2]); }

KEX_PROCEDURE(xsort) {
  gridArg(args, "xsort").sort(args[1], args[2], args[3]);
  return Value();
}

KEX_PROCEDURE(xatope) {
  auto& grid = gridArg(args, "xatope");
  if (!args[1].isNumber() && !args[1].empty())
    throw kex::Error(kex::ErrorKind::kArgument, "xatope: the row count is not a number");
  grid.setTope(kex::util::wholeSubscript(args[1].number()));
  return Value();
}

KEX_PROCEDURE(xcopy) {
  auto& grid = gridArg(args, "xcopy");
  const auto source = args[1].as<kex::util::GridObject>();
  if (!source) throw kex::Error(kex::ErrorKind::kArgument, "xcopy: the source is not an array");
  grid.copy(source->grid());
  return Value();
}

KEX_PROCEDURE(xcprow) {
  gridArg(args, "xcprow").cprow(args[1], args[2]);
  return Value();
}

KEX_PROCEDURE(xinscol) {
  gridArg(args, "xinscol").inscol(args[1]);
  return Value();
}

KEX_PROCEDURE(xdelcol) {
  gridArg(args, "xdelcol").delcol(args[1]);
  return Value();
}

KEX_PROCEDURE(xclone) { return Value(kex::ObjectRef(arrayArg(args, "xclone").clone())); }

KEX_PROCEDURE(xchecksize) {
  gridArg(args, "xchecksize").checksize(args[1]);
  return Value();
}

KEX_PROCEDURE(xdump) { return Value(arrayArg(args, "xdump").dump()); }

KEX_PROCEDURE(xrows) { return Value(gridArg(args, "xrows").rows()); }
KEX_PROCEDURE(xcolumns) { return Value(gridArg(args, "xcolumns").columns()); }
