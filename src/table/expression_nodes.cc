// The node types of a compiled Expression and the functions that make them.
#include "table/expression_nodes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/latin1.h"
#include "table/dbf_format.h"

namespace kex::table::expr {

using namespace kex::literals;

namespace {

// Reads one column of the row by position. The node does not convert: the type letter given at
// construction tells callers which accessor to use, so it has to agree with the column's type.
class ColumnNode final : public Node {
 public:
  ColumnNode(char t, std::size_t c) : Node(t), c_(c) {}
  std::string_view text(const RowAccessor& r) const override { return r.text(c_); }
  double number(const RowAccessor& r) const override { return r.number(c_); }
  Date date(const RowAccessor& r) const override { return r.date(c_); }
  DateTime dateTime(const RowAccessor& r) const override { return r.dateTime(c_); }
  bool logical(const RowAccessor& r) const override { return r.logical(c_); }

 private:
  std::size_t c_;
};

// A literal. Each constructor sets the type letter and the one member that goes with it; the
// others keep their defaults, so only the accessor of that type gives a meaningful result.
class ConstNode final : public Node {
 public:
  explicit ConstNode(std::string s) : Node('C'), s_(std::move(s)) {}
  explicit ConstNode(double n) : Node('N'), n_(n) {}
  explicit ConstNode(Date d) : Node('D'), d_(d) {}
  explicit ConstNode(DateTime t) : Node('T'), t_(t) {}
  explicit ConstNode(bool b) : Node('L'), b_(b) {}
  std::string_view text(const RowAccessor&) const override { return s_; }
  double number(const RowAccessor&) const override { return n_; }
  Date date(const RowAccessor&) const override { return d_; }
  DateTime dateTime(const RowAccessor&) const override { return t_; }
  bool logical(const RowAccessor&) const override { return b_; }
  double value() const { return n_; }

 private:
  std::string s_;
  double n_ = 0;
  Date d_;
  DateTime t_;
  bool b_ = false;
};

// Joins two texts in a buffer of its own. The view returned is overwritten by the next text() call
// on the same node, so a caller has to use or copy it before evaluating another row. The mutable
// buffer also means that two threads must not evaluate one tree at the same time; the same holds
// for the other nodes with a buf_.
class ConcatNode final : public Node {
 public:
  ConcatNode(NodePtr a, NodePtr b) : Node('C'), a_(std::move(a)), b_(std::move(b)) {}
  std::string_view text(const RowAccessor& r) const override {
    // The left text is copied before the right one is evaluated, so its view does not have to
    // survive that call.
    buf_.assign(a_->text(r));
    buf_.append(b_->text(r));
    return buf_;
  }

 private:
  NodePtr a_, b_;
  mutable std::string buf_;
};

class ArithNode final : public Node {
 public:
  ArithNode(char op, NodePtr a, NodePtr b)
      : Node('N'), op_(op), a_(std::move(a)), b_(std::move(b)) {}
  double number(const RowAccessor& r) const override {
    const double x = a_->number(r), y = b_->number(r);
    switch (op_) {
      case '+':
        return x + y;
      case '-':
        return x - y;
      case '*':
        return x * y;
      default:
        return y == 0 ? 0 : x / y;  // no trap inside a scan; a zero divisor gives 0
    }
  }

 private:
  char op_;
  NodePtr a_, b_;
};

class NegNode final : public Node {
 public:
  explicit NegNode(NodePtr a) : Node('N'), a_(std::move(a)) {}
  double number(const RowAccessor& r) const override { return -a_->number(r); }

 private:
  NodePtr a_;
};

// For failures that depend on a row's values. They are argument errors, not syntax errors, since
// they appear during evaluation and have no position in the text.
[[noreturn]] void outOfRange(const std::string& what) {
  throw Error(ErrorKind::kArgument, what + " fuera de rango");
}

// date + days, days + date, date - days. The empty date stays empty; any
// other result must be a date of the years 1 to 9999.
class DateShiftNode final : public Node {
 public:
  DateShiftNode(NodePtr date, NodePtr days, int sign)
      : Node('D'), d_(std::move(date)), n_(std::move(days)), sign_(sign) {}
  Date date(const RowAccessor& r) const override {
    const Date from = d_->date(r);
    // Returns before the day count is read, so an empty date never fails, whatever the count is.
    if (from.empty()) return from;
    // Wider than the whole calendar (or not a number): no date can result,
    // and the day count would not fit the integer it is rounded to.
    constexpr double kCalendarDays = 3652059;
    const double days = n_->number(r);
    // Written as a negated <= because every comparison with a NaN is false; a plain > would let it
    // through to llround().
    if (!(std::fabs(days) <= kCalendarDays)) outOfRange("fecha");
    // Rounded before the sign is applied, halves away from zero: a shift of 1.5 moves 2 days
    // forward, or 2 days back when sign_ is -1.
    const Date to = from.addDays(std::llround(days) * sign_);
    if (to.empty()) outOfRange("fecha");
    return to;
  }

 private:
  NodePtr d_, n_;
  int sign_;
};

class DateDiffNode final : public Node {
 public:
  DateDiffNode(NodePtr a, NodePtr b) : Node('N'), a_(std::move(a)), b_(std::move(b)) {}
  double number(const RowAccessor& r) const override {
    const Date x = a_->date(r), y = b_->date(r);
    // An empty date has no day to count from, so the difference is 0, the same result as for two
    // equal dates.
    if (x.empty() || y.empty()) return 0;
    return static_cast<double>(x.daysSince(y));
  }

 private:
  NodePtr a_, b_;
};

// Byte order as memcmp sees it, then the shorter text first: "AB" against "ABC" gives -1. With a
// length of zero memcmp is skipped, since the view's pointer may be null.
int compareBytes(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Turns a three-way result (negative, zero, positive) into the answer of a relation. For numbers,
// dates and logicals == means the same as =; for texts CompareNode::texts() settles == and $
// before it gets here.
bool relHolds(Rel rel, int cmp) {
  switch (rel) {
    case Rel::kEq:
    case Rel::kExact:
      return cmp == 0;
    case Rel::kNe:
      return cmp != 0;
    case Rel::kLt:
      return cmp < 0;
    case Rel::kLe:
      return cmp <= 0;
    case Rel::kGt:
      return cmp > 0;
    default:
      return cmp >= 0;
  }
}

// Compares two operands of one type. Only the left operand's type is looked at, and the same
// accessor is then called on both, so the operands must already have been checked to match.
class CompareNode final : public Node {
 public:
  CompareNode(Rel rel, NodePtr a, NodePtr b)
      : Node('L'), rel_(rel), a_(std::move(a)), b_(std::move(b)) {}
  bool logical(const RowAccessor& r) const override {
    switch (a_->type) {
      case 'C':
        return texts(a_->text(r), b_->text(r));
      case 'N':
        return relHolds(rel_, order(a_->number(r), b_->number(r)));
      case 'D':
        return relHolds(rel_, order(a_->date(r), b_->date(r)));
      case 'T':
        return relHolds(rel_, order(a_->dateTime(r), b_->dateTime(r)));
      default:
        return relHolds(rel_, order(a_->logical(r), b_->logical(r)));
    }
  }

 private:
  template <class T>
  static int order(const T& x, const T& y) {
    // Needs only operator<, which lets one template serve doubles, dates, date-times and logicals.
    return x < y ? -1 : y < x ? 1 : 0;
  }
  bool texts(std::string_view a, std::string_view b) const {
    if (rel_ == Rel::kExact) return trimRight(a) == trimRight(b);
    if (rel_ == Rel::kIn) {
      const std::string_view needle = trimRight(a);
      return !needle.empty() && b.find(needle) != std::string_view::npos;
    }
    const std::string_view right = trimRight(b);
    // The left text is cut to the length of the right one: "PEDRO" against "PE  " compares "PE"
    // with "PE" and is equal. "P" against "PE" has nothing to cut and comes out lower. With a
    // blank right side both are empty, so = holds.
    return relHolds(rel_, compareBytes(a.substr(0, std::min(a.size(), right.size())), right));
  }
  Rel rel_;
  NodePtr a_, b_;
};

class AndNode final : public Node {
 public:
  AndNode(NodePtr a, NodePtr b) : Node('L'), a_(std::move(a)), b_(std::move(b)) {}
  // The right side is not evaluated when the left is false, so a condition on the left can keep a
  // VAL() or a date shift on the right from throwing for that row.
  bool logical(const RowAccessor& r) const override { return a_->logical(r) && b_->logical(r); }

 private:
  NodePtr a_, b_;
};

class OrNode final : public Node {
 public:
  OrNode(NodePtr a, NodePtr b) : Node('L'), a_(std::move(a)), b_(std::move(b)) {}
  // Stops at the first true side, so an error the right side would raise does not appear when the
  // left already holds.
  bool logical(const RowAccessor& r) const override { return a_->logical(r) || b_->logical(r); }

 private:
  NodePtr a_, b_;
};

class NotNode final : public Node {
 public:
  explicit NotNode(NodePtr a) : Node('L'), a_(std::move(a)) {}
  bool logical(const RowAccessor& r) const override { return !a_->logical(r); }

 private:
  NodePtr a_;
};

// Text functions of one text argument.
class TextFnNode final : public Node {
 public:
  TextFnNode(TextFn fn, NodePtr a) : Node('C'), fn_(fn), a_(std::move(a)) {}
  // The case functions write to buf_, one byte for each byte of the argument, so the length stays
  // the same. The trims copy nothing: they return a part of the argument's own view, which lives
  // only as long as that view does.
  std::string_view text(const RowAccessor& r) const override {
    const std::string_view s = a_->text(r);
    switch (fn_) {
      case TextFn::kUpper:
        buf_.resize(s.size());
        std::transform(s.begin(), s.end(), buf_.begin(), upperLatin1);
        return buf_;
      case TextFn::kLower:
        buf_.resize(s.size());
        std::transform(s.begin(), s.end(), buf_.begin(), lowerLatin1);
        return buf_;
      case TextFn::kRTrim:
        return trimRight(s);
      case TextFn::kLTrim:
        return trimLeft(s);
      default:
        return trim(s);
    }
  }

 private:
  TextFn fn_;
  NodePtr a_;
  mutable std::string buf_;
};

// SUBSTR() and LEFT() in one node, with 1-based positions. SUBSTR("ABCDE", 2, 3) has begin 1 and
// length 3 and gives "BCD". Out-of-range positions and lengths give a shorter or empty text, not
// an error.
class SubstrNode final : public Node {
 public:
  SubstrNode(NodePtr s, NodePtr start, NodePtr len)
      : Node('C'), s_(std::move(s)), start_(std::move(start)), len_(std::move(len)) {}
  std::string_view text(const RowAccessor& r) const override {
    const std::string_view s = s_->text(r);
    const double from = start_ ? start_->number(r) : 1;
    // The negated test also catches a NaN. An empty text always ends here, as even position 1 lies
    // past its end. What remains is between 1 and the size, so the cast below is in range; it
    // drops decimals, and 2.7 counts as 2.
    if (!(from >= 1) || from > static_cast<double>(s.size())) return {};
    const auto begin = static_cast<std::size_t>(from) - 1;
    if (!len_) return s.substr(begin);
    const double n = len_->number(r);
    if (!(n > 0)) return {};
    // Clamped while still a double, because converting one too large for size_t is undefined.
    // substr() then cuts whatever runs past the end of the text.
    return s.substr(begin,
                    n >= static_cast<double>(s.size()) ? s.size() : static_cast<std::size_t>(n));
  }

 private:
  NodePtr s_, start_, len_;  // start_ null: LEFT()
};

class DtosNode final : public Node {
 public:
  explicit DtosNode(NodePtr d) : Node('C'), d_(std::move(d)) {}
  std::string_view text(const RowAccessor& r) const override {
    dbf::encodeDate(d_->date(r), buf_);
    // encodeDate() fills exactly 8 bytes with no terminating zero, so the view needs its length
    // spelled out.
    return {buf_, 8};
  }

 private:
  NodePtr d_;
  mutable char buf_[8];
};

// Formats a number into a buffer whose size is fixed at construction, so the result has the same
// width for every row, as an index key of joined texts needs.
class StrNode final : public Node {
 public:
  StrNode(NodePtr n, int width, int decimals)
      : Node('C'),
        n_(std::move(n)),
        width_(width),
        decimals_(decimals),
        buf_(static_cast<std::size_t>(width), ' ') {}
  std::string_view text(const RowAccessor& r) const override {
    // Tried in three steps. STR(12345.67, 6, 2) would need 8 characters, so it is formatted again
    // without decimals and gives " 12346"; with a width of 3 that fails too and the result is
    // "***".
    if (!dbf::formatNumber(n_->number(r), width_, decimals_, buf_.data())) {
      // Too wide even without decimals: asterisks, as the suite's STR() does.
      if (decimals_ == 0 || !dbf::formatNumber(n_->number(r), width_, 0, buf_.data())) {
        std::fill(buf_.begin(), buf_.end(), '*');
      }
    }
    return buf_;
  }

 private:
  NodePtr n_;
  int width_, decimals_;
  mutable std::string buf_;
};

// Reads the number at the start of a text and ignores what follows: "  -12.5kg" gives -12.5.
class ValNode final : public Node {
 public:
  explicit ValNode(NodePtr s) : Node('N'), s_(std::move(s)) {}
  double number(const RowAccessor& r) const override {
    const std::string_view t = s_->text(r);
    // Leading blanks skipped; reading stops at the first character that
    // cannot belong to the number; no digits reads as 0.
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    std::size_t j = i;
    // One sign at most, then digits and points. Several points may be collected, but from_chars
    // stops at the second, so "1.2.3" reads as 1.2. An exponent is not read: "1e5" gives 1.
    if (j < t.size() && (t[j] == '-' || t[j] == '+')) ++j;
    while (j < t.size() && (std::isdigit(static_cast<unsigned char>(t[j])) || t[j] == '.')) ++j;
    if (i < j && t[i] == '+') ++i;  // from_chars takes a minus sign only
    const std::string_view digits = t.substr(i, j - i);
    double v = 0;
    const auto read =
        std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::fixed);
    // from_chars reports too large and too small with the same code, so the whole part decides: a
    // digit from 1 to 9 before the point means the number is too large.
    if (read.ec == std::errc::result_out_of_range) {
      // Too small for a double reads as 0; too large is an error, not a
      // number cut to some of its digits.
      if (digits.substr(0, digits.find('.')).find_first_of("123456789") == std::string_view::npos) {
        return 0;
      }
      outOfRange(std::string("VAL(): número"_l1));
    }
    return read.ec == std::errc() ? v : 0;  // no digits read as 0
  }

 private:
  NodePtr s_;
};

// EMPTY() for each type: a text of blanks, the number 0, the empty date or date-time and the
// logical false all count as empty.
class EmptyNode final : public Node {
 public:
  explicit EmptyNode(NodePtr a) : Node('L'), a_(std::move(a)) {}
  bool logical(const RowAccessor& r) const override {
    switch (a_->type) {
      case 'C':
        return trim(a_->text(r)).empty();
      case 'N':
        return a_->number(r) == 0;
      case 'D':
        return a_->date(r).empty();
      case 'T':
        return a_->dateTime(r).empty();
      default:
        return !a_->logical(r);
    }
  }

 private:
  NodePtr a_;
};

}  // namespace

// The functions from here on are the way to make nodes, as the classes are local to this file.
// Each new node takes ownership of the operands moved into it. Operand types are not checked here,
// so the caller must have done that.
NodePtr columnNode(char type, std::size_t column) {
  return std::make_unique<ColumnNode>(type, column);
}
NodePtr constantNode(std::string text) { return std::make_unique<ConstNode>(std::move(text)); }
NodePtr constantNode(double number) { return std::make_unique<ConstNode>(number); }
NodePtr constantNode(Date date) { return std::make_unique<ConstNode>(date); }
NodePtr constantNode(DateTime time) { return std::make_unique<ConstNode>(time); }
NodePtr constantNode(bool logical) { return std::make_unique<ConstNode>(logical); }

// The value of a numeric literal, known without a row. The type check is needed because a text or
// date constant is a ConstNode as well, with 0 in its number. A negated literal is a NegNode and
// gives nullopt.
std::optional<double> constantNumber(const Node& n) {
  const auto* c = dynamic_cast<const ConstNode*>(&n);
  if (!c || n.type != 'N') return std::nullopt;
  return c->value();
}

NodePtr concatNode(NodePtr a, NodePtr b) {
  return std::make_unique<ConcatNode>(std::move(a), std::move(b));
}
NodePtr arithmeticNode(char op, NodePtr a, NodePtr b) {
  return std::make_unique<ArithNode>(op, std::move(a), std::move(b));
}
NodePtr negateNode(NodePtr a) { return std::make_unique<NegNode>(std::move(a)); }
// The date operand comes first even for "days + date"; sign is 1 to add the days and -1 to
// subtract them.
NodePtr dateShiftNode(NodePtr date, NodePtr days, int sign) {
  return std::make_unique<DateShiftNode>(std::move(date), std::move(days), sign);
}
NodePtr dateDiffNode(NodePtr a, NodePtr b) {
  return std::make_unique<DateDiffNode>(std::move(a), std::move(b));
}
NodePtr compareNode(Rel rel, NodePtr a, NodePtr b) {
  return std::make_unique<CompareNode>(rel, std::move(a), std::move(b));
}
NodePtr andNode(NodePtr a, NodePtr b) {
  return std::make_unique<AndNode>(std::move(a), std::move(b));
}
NodePtr orNode(NodePtr a, NodePtr b) {
  return std::make_unique<OrNode>(std::move(a), std::move(b));
}
NodePtr notNode(NodePtr a) { return std::make_unique<NotNode>(std::move(a)); }
NodePtr textFunctionNode(TextFn fn, NodePtr a) {
  return std::make_unique<TextFnNode>(fn, std::move(a));
}
// A null start reads from the first character, and a null length reads to the end of the text.
NodePtr substrNode(NodePtr text, NodePtr start, NodePtr length) {
  return std::make_unique<SubstrNode>(std::move(text), std::move(start), std::move(length));
}
NodePtr dtosNode(NodePtr date) { return std::make_unique<DtosNode>(std::move(date)); }
// The width must not be negative: it is converted to size_t as the size of the node's buffer.
NodePtr strNode(NodePtr number, int width, int decimals) {
  return std::make_unique<StrNode>(std::move(number), width, decimals);
}
NodePtr valNode(NodePtr text) { return std::make_unique<ValNode>(std::move(text)); }
NodePtr emptyNode(NodePtr a) { return std::make_unique<EmptyNode>(std::move(a)); }

}  // namespace kex::table::expr
