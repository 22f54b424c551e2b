// Calls a registered procedure by name with the given argument values, as
// the kex command does: the tests of the procedures that forward to the
// library's functions and objects go through it.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "base/value.h"
#include "runtime/registry.h"

namespace kex::test {

inline Value callProcedure(std::string_view name, std::vector<Value> values = {}) {
  Args args(std::move(values));
  return Registry::global().call(name, args);
}

}  // namespace kex::test
