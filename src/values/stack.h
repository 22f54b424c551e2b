// `stack`: a last-in first-out stack of values (the tree view keeps two).
//
// The slots grow by `paso` (10) when a push finds them full, and one step is
// given back when a pop leaves at least `paso` free slots above the top and
// more than `paso` are allocated. A pop on an empty stack is a failure of
// the caller (callers test isEmpty first): kex::Error, kind kArgument.
#pragma once

#include <vector>

#include "base/value.h"

namespace kex::util {

class Stack : public Object {
 public:
  static constexpr std::string_view kClassName = "stack";
  static constexpr long kPaso = 10;

  Stack() { init(); }
  std::string_view className() const override { return kClassName; }

  // An empty stack with `paso` slots.
  void init();
  // Drops every value and goes back to `paso` slots.
  void clear() { init(); }
  bool isEmpty() const { return tope_ == 0; }
  void push(Value value);
  Value pop();

  long tope() const { return tope_; }
  long paso() const { return kPaso; }
  long capacidad() const { return static_cast<long>(vector_.size()); }

 private:
  std::vector<Value> vector_;
  long tope_ = 0;
};

}  // namespace kex::util
