#include "values/collection.h"

#include <cmath>
#include <string>

#include "base/error.h"
#include "values/value_compare.h"
#include "values/value_grid.h"

namespace kex::util {

void Collection::init() {
  vector_.assign(kPaso, {});
  tope_ = 0;
}

void Collection::add(Value key, Value value) {
  if (capacidad() == tope_) vector_.resize(vector_.size() + kPaso);
  vector_[static_cast<std::size_t>(tope_++)] = {std::move(key), std::move(value)};
}

long Collection::find(const Value& key) const {
  for (long i = 0; i < tope_; ++i) {
    const auto equal =
        valuesEqual(vector_[static_cast<std::size_t>(i)].first, key, kProcessTextRule);
    if (!equal) throw Error(ErrorKind::kArgument, std::string(kKindMismatch));
    if (*equal) return i + 1;
  }
  return 0;
}

const Value& Collection::item(const Value& index) const {
  if (!index.isNumber() && !index.empty())
    throw Error(ErrorKind::kArgument, std::string(kKindMismatch));
  const double i = std::trunc(index.number());
  if (!(i >= 1 && i <= static_cast<double>(tope_)))
    throw Error(ErrorKind::kArgument, std::string(kSubscriptOutOfRange));
  return vector_[static_cast<std::size_t>(i) - 1].second;
}

}  // namespace kex::util
