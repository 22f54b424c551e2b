#include "values/kex_array.h"

#include <string>

#include "base/error.h"

namespace kex::util {

KexArray::KexArray() {
  CellGrid g{1, 1, {Value("")}};
  replaceGrid(std::move(g));
}

void KexArray::init(const Value& rows, const Value& columns) {
  GridObject::init(rows, columns);
  storage().at(1, 1) = Value("");
}

void KexArray::fail(std::string_view message, const Value*, const Value*) const {
  throw Error(ErrorKind::kArgument, std::string(message));
}

std::shared_ptr<KexArray> makeKexArray(const Value& rows, const Value& columns) {
  auto a = std::make_shared<KexArray>();
  a->init(rows, columns);
  return a;
}

}  // namespace kex::util
