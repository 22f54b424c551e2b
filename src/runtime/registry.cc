#include "runtime/registry.h"

#include "base/error.h"
#include "base/latin1.h"

namespace kex {

const Value& Args::operator[](std::size_t i) const {
  static const Value kLeftOut;
  if (i >= values_.size() || values_[i].isUndefined()) return kLeftOut;
  return values_[i];
}

Value& Args::ref(std::size_t i) {
  if (i >= values_.size()) values_.resize(i + 1);
  return values_[i];
}

Registry& Registry::global() {
  static Registry registry;
  return registry;
}

void Registry::add(std::string_view name, Procedure procedure, ProcedureDoc doc) {
  by_upper_name_[upper(name)] = Entry{std::string(name), std::move(procedure), doc};
}

ProcedureDoc Registry::doc(std::string_view name) const {
  const auto it = by_upper_name_.find(upper(name));
  return it == by_upper_name_.end() ? ProcedureDoc{} : it->second.doc;
}

const Procedure* Registry::find(std::string_view name) const {
  const auto it = by_upper_name_.find(upper(name));
  return it == by_upper_name_.end() ? nullptr : &it->second.procedure;
}

Value Registry::call(std::string_view name, Args& args) const {
  const Procedure* p = find(name);
  if (!p) throw Error(ErrorKind::kArgument, "unknown procedure: " + std::string(name));
  return (*p)(args);
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  out.reserve(by_upper_name_.size());
  for (const auto& [key, entry] : by_upper_name_) out.push_back(entry.name);
  return out;
}

}  // namespace kex
