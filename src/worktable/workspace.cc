/*
 * Maps trimmed, upper-cased aliases to area numbers and tracks the current alias, so spellings
 * that differ only in case name one table.
 */
#include "worktable/workspace.h"

#include "base/latin1.h"

namespace kex::worktable {

Workspace& Workspace::global() {
  static Workspace w;
  return w;
}

int Workspace::open(std::string_view alias) {
  const std::string key = upper(trim(alias));
  if (auto it = areas_.find(key); it != areas_.end()) return it->second;
  auto taken = [&](int area) {
    for (const auto& entry : areas_) {
      if (entry.second == area) return true;
    }
    return false;
  };
  // Numbering starts at 1 because areaOf() returns 0 for an alias that is not open; with 1 and 3
  // taken, the result is 2.
  int area = 1;
  while (taken(area)) ++area;
  areas_[key] = area;
  return area;
}

void Workspace::close(std::string_view alias) {
  const std::string key = upper(trim(alias));
  areas_.erase(key);
  // Keeps the rule that a non-empty current_ names an open alias.
  if (current_ == key) current_.clear();
}

int Workspace::areaOf(std::string_view alias) const {
  auto it = areas_.find(upper(trim(alias)));
  return it == areas_.end() ? 0 : it->second;
}

bool Workspace::select(std::string_view alias) {
  const std::string key = upper(trim(alias));
  if (!areas_.count(key)) return false;
  current_ = key;
  return true;
}

CurrentTableGuard::~CurrentTableGuard() {
  auto& w = Workspace::global();
  if (saved_.empty() || !w.select(saved_)) w.selectNone();
}

}  // namespace kex::worktable
