// `collection`: an ordered list of key and value pairs searched by key.
//
// Duplicate keys are allowed; find returns the first pair whose key equals
// the given one under the process-wide comparison rule (a text key matches
// when it begins with the searched text). Pairs are never removed one by
// one; clear() drops them all. item outside 1 to tope, or a find that meets a
// key of another kind, is a failure: kex::Error, kind kArgument.
#pragma once

#include <utility>
#include <vector>

#include "base/value.h"

namespace kex::util {

class Collection : public Object {
 public:
  static constexpr std::string_view kClassName = "collection";
  static constexpr long kPaso = 10;

  Collection() { init(); }
  std::string_view className() const override { return kClassName; }

  void init();
  void clear() { init(); }
  void add(Value key, Value value);
  // Index (from 1) of the first pair with that key, or 0.
  long find(const Value& key) const;
  // The value of pair `index` (1 to tope).
  const Value& item(const Value& index) const;

  long tope() const { return tope_; }
  long paso() const { return kPaso; }
  long capacidad() const { return static_cast<long>(vector_.size()); }

 private:
  std::vector<std::pair<Value, Value>> vector_;
  long tope_ = 0;
};

}  // namespace kex::util
