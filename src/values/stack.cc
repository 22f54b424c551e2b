#include "values/stack.h"

#include <string>

#include "base/error.h"
#include "values/value_grid.h"

namespace kex::util {

void Stack::init() {
  vector_.assign(kPaso, Value());
  tope_ = 0;
}

void Stack::push(Value value) {
  if (capacidad() == tope_) vector_.resize(vector_.size() + kPaso);
  vector_[static_cast<std::size_t>(tope_++)] = std::move(value);
}

Value Stack::pop() {
  if (tope_ == 0) throw Error(ErrorKind::kArgument, std::string(kSubscriptOutOfRange));
  Value top = std::move(vector_[static_cast<std::size_t>(--tope_)]);
  vector_[static_cast<std::size_t>(tope_)] = Value();
  if (capacidad() > kPaso && capacidad() - tope_ >= kPaso) {
    vector_.resize(vector_.size() - kPaso);
  }
  return top;
}

}  // namespace kex::util
