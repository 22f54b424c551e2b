// `kexarray`: the same grid as `array` with its storage kept inside, for the
// library's own bookkeeping (the pivot-table declarations keep their tables
// and field lists in one, and one kexarray inside a cell of another).
//
// Differences from `array`: a new one holds the empty text in its first cell
// (every other cell logical false); its find compares texts under the
// process-wide prefix rule (a cell matches when it begins with the searched
// text, so an empty text matches the first row scanned); a failure goes to
// the error handler as kex::Error (kind kArgument) with the runtime's
// message alone; it has no clone and no dump.
#pragma once

#include <memory>

#include "values/value_grid.h"

namespace kex::util {

class KexArray : public GridObject {
 public:
  static constexpr std::string_view kClassName = "kexarray";

  KexArray();
  std::string_view className() const override { return kClassName; }

  void init(const Value& rows, const Value& columns) override;

  [[noreturn]] void fail(std::string_view message, const Value* row,
                         const Value* column) const override;

 protected:
  TextRule findRule() const override { return kProcessTextRule; }
};

// A new kexarray of that size (an empty argument counts as 1).
std::shared_ptr<KexArray> makeKexArray(const Value& rows = Value(), const Value& columns = Value());

}  // namespace kex::util
