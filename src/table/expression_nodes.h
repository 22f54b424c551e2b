// The compiled form of an Expression: a tree of typed nodes. Every node
// knows its result type when it is built, so evaluation asks each child for
// exactly one kind of value and never converts. Internal to the table engine.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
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

// The nodes. Each checks nothing: the parser has checked the operands'
// types before it asks for a node (the comments say what each needs).
NodePtr columnNode(char type, std::size_t column);  // type: what the column reads as
NodePtr constantNode(std::string text);
NodePtr constantNode(double number);
NodePtr constantNode(Date date);
NodePtr constantNode(DateTime time);
NodePtr constantNode(bool logical);
// The value of a constant number node; none for any other node.
std::optional<double> constantNumber(const Node& n);

NodePtr concatNode(NodePtr a, NodePtr b);                     // C + C
NodePtr arithmeticNode(char op, NodePtr a, NodePtr b);        // N op N, op one of + - * /
NodePtr negateNode(NodePtr a);                                // - N
NodePtr dateShiftNode(NodePtr date, NodePtr days, int sign);  // D + N (sign 1), D - N (-1)
NodePtr dateDiffNode(NodePtr a, NodePtr b);                   // D - D, in days

// Comparison operators; text operands follow the rules in expression.h.
enum class Rel { kEq, kExact, kNe, kLt, kLe, kGt, kGe, kIn };
NodePtr compareNode(Rel rel, NodePtr a, NodePtr b);  // a and b of one type
NodePtr andNode(NodePtr a, NodePtr b);               // L AND L
NodePtr orNode(NodePtr a, NodePtr b);                // L OR L
NodePtr notNode(NodePtr a);                          // NOT L

enum class TextFn { kUpper, kLower, kRTrim, kLTrim, kAllTrim };
NodePtr textFunctionNode(TextFn fn, NodePtr a);                   // fn(C)
NodePtr substrNode(NodePtr text, NodePtr start, NodePtr length);  // start null: LEFT()
NodePtr dtosNode(NodePtr date);                                   // DTOS(D)
NodePtr strNode(NodePtr number, int width, int decimals);         // STR(N, width, decimals)
NodePtr valNode(NodePtr text);                                    // VAL(C)
NodePtr emptyNode(NodePtr a);                                     // EMPTY(any)

}  // namespace kex::table::expr
