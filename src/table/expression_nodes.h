// The compiled form of an Expression: a tree of typed nodes. Every node
// knows its result type when it is built, so evaluation asks each child for
// exactly one kind of value and never converts. Internal to the table engine.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/date.h"
#include "table/row.h"

namespace kex::table::expr {

// Result type letters: C text, N number, D date, T date-time, L logical.
struct Node {
  explicit Node(char t) : type(t) {}
  virtual ~Node() = default;
  // Only the getter of the node's own type is called. A text stays valid
  // until the node is evaluated again.
  virtual std::string_view text(const RowAccessor&) const { return {}; }
  virtual double number(const RowAccessor&) const { return 0; }
  virtual Date date(const RowAccessor&) const { return Date(); }
  virtual DateTime dateTime(const RowAccessor&) const { return DateTime(); }
  virtual bool logical(const RowAccessor&) const { return false; }
  const char type;
};

using NodePtr = std::unique_ptr<Node>;

}  // namespace kex::table::expr

#include <vector>

#include "table/field.h"

namespace kex::table::expr {

// Parses and type-checks `text` over `schema`; throws kex::Error(kSyntax)
// naming the 1-based position of the fault.
NodePtr parse(std::string_view text, const std::vector<Field>& schema);

}  // namespace kex::table::expr
