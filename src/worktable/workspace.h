// The open tables of the process and the current one.
//
// Every open table has an alias and a work-area number (the lowest free one
// from 1 when it is opened). Table commands without a table name act on the
// current table. The work-table operations leave the caller's current table
// as it was: they hold a CurrentTableGuard while they work on their table.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace kex::worktable {

class Workspace {
 public:
  static Workspace& global();

  // Opens an alias (reusing its area when it is already open); returns its
  // area number.
  int open(std::string_view alias);
  // Closes an alias; when it was current, no table is current afterwards.
  void close(std::string_view alias);
  bool isOpen(std::string_view alias) const { return areaOf(alias) != 0; }
  // The area of an alias, 0 when it is not open.
  int areaOf(std::string_view alias) const;

  // Makes an open alias current; false (nothing changes) when it is not open.
  bool select(std::string_view alias);
  void selectNone() { current_.clear(); }
  // The current alias (upper case), "" when none.
  const std::string& current() const { return current_; }

 private:
  std::map<std::string, int> areas_;  // upper-cased alias -> area
  std::string current_;
};

// Remembers the current table and makes it current again on destruction
// (none when none was, or when it was closed meanwhile).
class CurrentTableGuard {
 public:
  CurrentTableGuard() : saved_(Workspace::global().current()) {}
  ~CurrentTableGuard();
  CurrentTableGuard(const CurrentTableGuard&) = delete;
  CurrentTableGuard& operator=(const CurrentTableGuard&) = delete;

 private:
  std::string saved_;
};

}  // namespace kex::worktable
