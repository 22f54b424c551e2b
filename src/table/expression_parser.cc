// Tokenizer, parser and node types of the expression language described in
// expression.h. Recursive descent, one function per precedence level.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/latin1.h"
#include "table/dbf_format.h"
#include "table/expression_nodes.h"

namespace kex::table::expr {

namespace {

using namespace kex::literals;

// ---------------------------------------------------------------- nodes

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

 private:
  std::string s_;
  double n_ = 0;
  Date d_;
  DateTime t_;
  bool b_ = false;
};

class ConcatNode final : public Node {
 public:
  ConcatNode(NodePtr a, NodePtr b) : Node('C'), a_(std::move(a)), b_(std::move(b)) {}
  std::string_view text(const RowAccessor& r) const override {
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

// date + days, days + date, date - days
class DateShiftNode final : public Node {
 public:
  DateShiftNode(NodePtr date, NodePtr days, int sign)
      : Node('D'), d_(std::move(date)), n_(std::move(days)), sign_(sign) {}
  Date date(const RowAccessor& r) const override {
    return d_->date(r).addDays(static_cast<std::int64_t>(std::llround(n_->number(r))) * sign_);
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
    if (x.empty() || y.empty()) return 0;
    return static_cast<double>(x.daysSince(y));
  }

 private:
  NodePtr a_, b_;
};

enum class Rel { kEq, kExact, kNe, kLt, kLe, kGt, kGe, kIn };

int compareBytes(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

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
    return x < y ? -1 : y < x ? 1 : 0;
  }
  bool texts(std::string_view a, std::string_view b) const {
    if (rel_ == Rel::kExact) return trimRight(a) == trimRight(b);
    if (rel_ == Rel::kIn) {
      const std::string_view needle = trimRight(a);
      return !needle.empty() && b.find(needle) != std::string_view::npos;
    }
    const std::string_view right = trimRight(b);
    return relHolds(rel_, compareBytes(a.substr(0, std::min(a.size(), right.size())), right));
  }
  Rel rel_;
  NodePtr a_, b_;
};

class AndNode final : public Node {
 public:
  AndNode(NodePtr a, NodePtr b) : Node('L'), a_(std::move(a)), b_(std::move(b)) {}
  bool logical(const RowAccessor& r) const override { return a_->logical(r) && b_->logical(r); }

 private:
  NodePtr a_, b_;
};

class OrNode final : public Node {
 public:
  OrNode(NodePtr a, NodePtr b) : Node('L'), a_(std::move(a)), b_(std::move(b)) {}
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
  enum Fn { kUpper, kLower, kRTrim, kLTrim, kAllTrim };
  TextFnNode(Fn fn, NodePtr a) : Node('C'), fn_(fn), a_(std::move(a)) {}
  std::string_view text(const RowAccessor& r) const override {
    const std::string_view s = a_->text(r);
    switch (fn_) {
      case kUpper:
        buf_.resize(s.size());
        std::transform(s.begin(), s.end(), buf_.begin(), upperLatin1);
        return buf_;
      case kLower:
        buf_.resize(s.size());
        std::transform(s.begin(), s.end(), buf_.begin(), lowerLatin1);
        return buf_;
      case kRTrim:
        return trimRight(s);
      case kLTrim:
        return trimLeft(s);
      default:
        return trim(s);
    }
  }

 private:
  Fn fn_;
  NodePtr a_;
  mutable std::string buf_;
};

class SubstrNode final : public Node {
 public:
  SubstrNode(NodePtr s, NodePtr start, NodePtr len)
      : Node('C'), s_(std::move(s)), start_(std::move(start)), len_(std::move(len)) {}
  std::string_view text(const RowAccessor& r) const override {
    const std::string_view s = s_->text(r);
    const double from = start_ ? start_->number(r) : 1;
    if (!(from >= 1) || from > static_cast<double>(s.size())) return {};
    const auto begin = static_cast<std::size_t>(from) - 1;
    if (!len_) return s.substr(begin);
    const double n = len_->number(r);
    if (!(n > 0)) return {};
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
    return {buf_, 8};
  }

 private:
  NodePtr d_;
  mutable char buf_[8];
};

class StrNode final : public Node {
 public:
  StrNode(NodePtr n, int width, int decimals)
      : Node('C'),
        n_(std::move(n)),
        width_(width),
        decimals_(decimals),
        buf_(static_cast<std::size_t>(width), ' ') {}
  std::string_view text(const RowAccessor& r) const override {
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
    if (j < t.size() && (t[j] == '-' || t[j] == '+')) ++j;
    while (j < t.size() && (std::isdigit(static_cast<unsigned char>(t[j])) || t[j] == '.')) ++j;
    return dbf::decodeNumber(t.data() + i, j - i);
  }

 private:
  NodePtr s_;
};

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

// ---------------------------------------------------------------- tokens

enum class Tok {
  kEnd,
  kName,
  kNumber,
  kText,
  kDate,
  kTrue,
  kFalse,
  kAnd,
  kOr,
  kNot,
  kOp,
  kLParen,
  kRParen,
  kComma
};

struct Token {
  Tok kind = Tok::kEnd;
  std::size_t pos = 0;  // 0-based offset
  std::string text;     // name, operator, text literal, date literal body
  double number = 0;
};

class Parser {
 public:
  Parser(std::string_view src, const std::vector<Field>& schema) : src_(src), schema_(schema) {
    advance();
  }

  NodePtr parseAll() {
    if (trim(src_).empty()) fail(0, std::string("expresión vacía"_l1));
    NodePtr n = parseOr();
    if (tok_.kind != Tok::kEnd) fail(tok_.pos, "sobra \"" + describe(tok_) + "\"");
    return n;
  }

 private:
  [[noreturn]] void fail(std::size_t pos, std::string_view why) const {
    throw Error(ErrorKind::kSyntax, std::string("Error de sintaxis en la posición "_l1) +
                                        std::to_string(pos + 1) + ": " + std::string(why));
  }

  static std::string describe(const Token& t) {
    switch (t.kind) {
      case Tok::kEnd:
        return "fin";
      case Tok::kText:
        return "\"" + t.text + "\"";
      default:
        return t.text;
    }
  }

  // ------------------------------------------------ tokenizer
  void advance() {
    while (at_ < src_.size() && (src_[at_] == ' ' || src_[at_] == '\t')) ++at_;
    tok_ = Token{};
    tok_.pos = at_;
    if (at_ >= src_.size()) return;
    const char c = src_[at_];
    const auto isAlpha = [](char ch) {
      return std::isalpha(static_cast<unsigned char>(ch)) || ch == '_';
    };
    const auto isDigit = [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; };
    if (isAlpha(c)) {
      std::size_t e = at_;
      while (e < src_.size() && (isAlpha(src_[e]) || isDigit(src_[e]))) ++e;
      tok_.text = std::string(src_.substr(at_, e - at_));
      at_ = e;
      const std::string up = upper(tok_.text);
      tok_.kind = up == "AND"   ? Tok::kAnd
                  : up == "OR"  ? Tok::kOr
                  : up == "NOT" ? Tok::kNot
                                : Tok::kName;
      return;
    }
    if (isDigit(c) || (c == '.' && at_ + 1 < src_.size() && isDigit(src_[at_ + 1]))) {
      std::size_t e = at_;
      while (e < src_.size() && isDigit(src_[e])) ++e;
      if (e < src_.size() && src_[e] == '.') {
        ++e;
        while (e < src_.size() && isDigit(src_[e])) ++e;
      }
      const auto r = std::from_chars(src_.data() + at_, src_.data() + e, tok_.number,
                                     std::chars_format::fixed);
      if (r.ec != std::errc() || r.ptr != src_.data() + e)
        fail(at_, std::string("número no válido"_l1));
      if (e < src_.size() && isAlpha(src_[e])) fail(e, std::string("número seguido de letras"_l1));
      tok_.kind = Tok::kNumber;
      tok_.text = std::string(src_.substr(at_, e - at_));
      at_ = e;
      return;
    }
    if (c == '.') {  // .T. .F. .Y. .N. .AND. .OR. .NOT.
      const std::size_t close = src_.find('.', at_ + 1);
      const std::string word =
          close == std::string_view::npos ? "" : upper(src_.substr(at_ + 1, close - at_ - 1));
      tok_.text =
          close == std::string_view::npos ? "." : std::string(src_.substr(at_, close - at_ + 1));
      if (word == "T" || word == "Y") {
        tok_.kind = Tok::kTrue;
      } else if (word == "F" || word == "N") {
        tok_.kind = Tok::kFalse;
      } else if (word == "AND") {
        tok_.kind = Tok::kAnd;
      } else if (word == "OR") {
        tok_.kind = Tok::kOr;
      } else if (word == "NOT") {
        tok_.kind = Tok::kNot;
      } else {
        fail(at_, "\".\" inesperado");
      }
      at_ = close + 1;
      return;
    }
    if (c == '"' || c == '\'' || c == '[') {
      const char q = c == '[' ? ']' : c;
      const std::size_t close = src_.find(q, at_ + 1);
      if (close == std::string_view::npos) fail(at_, "texto sin cerrar");
      tok_.kind = Tok::kText;
      tok_.text = std::string(src_.substr(at_ + 1, close - at_ - 1));
      at_ = close + 1;
      return;
    }
    if (c == '{') {
      const std::size_t close = src_.find('}', at_ + 1);
      if (close == std::string_view::npos) fail(at_, "fecha sin cerrar");
      tok_.kind = Tok::kDate;
      tok_.text = std::string(trim(src_.substr(at_ + 1, close - at_ - 1)));
      at_ = close + 1;
      return;
    }
    static constexpr std::string_view kTwo[] = {"==", "<>", "!=", "<=", ">="};
    for (std::string_view op : kTwo) {
      if (src_.substr(at_, 2) == op) {
        tok_.kind = Tok::kOp;
        tok_.text = std::string(op);
        at_ += 2;
        return;
      }
    }
    switch (c) {
      case '(':
        tok_.kind = Tok::kLParen;
        break;
      case ')':
        tok_.kind = Tok::kRParen;
        break;
      case ',':
        tok_.kind = Tok::kComma;
        break;
      case '!':
        tok_.kind = Tok::kNot;
        break;
      case '=':
      case '#':
      case '<':
      case '>':
      case '$':
      case '+':
      case '-':
      case '*':
      case '/':
        tok_.kind = Tok::kOp;
        break;
      default: {
        const auto b = static_cast<unsigned char>(c);
        fail(at_, b >= 0x20 && b < 0x7F
                      ? std::string("carácter inesperado '"_l1) + c + "'"
                      : std::string("carácter inesperado (byte "_l1) + std::to_string(b) + ")");
      }
    }
    tok_.text = std::string(1, c);
    ++at_;
  }

  // Bounds that keep a hostile text from exhausting the stack: nesting while
  // parsing, and the size of the tree that evaluation walks.
  static constexpr int kMaxDepth = 100;
  static constexpr int kMaxNodes = 2000;

  template <class T, class... A>
  NodePtr make(A&&... a) {
    if (++nodes_ > kMaxNodes) fail(tok_.pos, "expresión demasiado larga"_l1);
    return std::make_unique<T>(std::forward<A>(a)...);
  }

  class Nest {
   public:
    explicit Nest(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxDepth) p_.fail(p_.tok_.pos, "expresión demasiado anidada"_l1);
    }
    ~Nest() { --p_.depth_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    Parser& p_;
  };

  bool isOp(std::string_view op) const { return tok_.kind == Tok::kOp && tok_.text == op; }

  void expect(Tok kind, std::string_view what) {
    if (tok_.kind != kind)
      fail(tok_.pos, "se esperaba " + std::string(what) + " y hay " + describe(tok_));
    advance();
  }

  // ------------------------------------------------ grammar
  NodePtr parseOr() {
    const Nest nest(*this);
    return parseLogical<OrNode>(Tok::kOr, &Parser::parseAnd);
  }

  NodePtr parseAnd() { return parseLogical<AndNode>(Tok::kAnd, &Parser::parseNot); }

  // operand { op operand }, both sides logical, folded to the left.
  template <class NodeT>
  NodePtr parseLogical(Tok op_kind, NodePtr (Parser::*operand)()) {
    NodePtr n = (this->*operand)();
    while (tok_.kind == op_kind) {
      const Token op = tok_;
      advance();
      NodePtr r = (this->*operand)();
      needLogical(*n, op);
      needLogical(*r, op);
      n = make<NodeT>(std::move(n), std::move(r));
    }
    return n;
  }

  NodePtr parseNot() {
    if (tok_.kind == Tok::kNot) {
      const Nest nest(*this);
      const Token op = tok_;
      advance();
      NodePtr n = parseNot();
      needLogical(*n, op);
      return make<NotNode>(std::move(n));
    }
    return parseComparison();
  }

  NodePtr parseComparison() {
    NodePtr a = parseSum();
    static constexpr std::pair<std::string_view, Rel> kRels[] = {
        {"=", Rel::kEq}, {"==", Rel::kExact}, {"<>", Rel::kNe}, {"!=", Rel::kNe}, {"#", Rel::kNe},
        {"<", Rel::kLt}, {"<=", Rel::kLe},    {">", Rel::kGt},  {">=", Rel::kGe}, {"$", Rel::kIn}};
    if (tok_.kind != Tok::kOp) return a;
    for (const auto& [text, rel] : kRels) {
      if (tok_.text != text) continue;
      const Token op = tok_;
      advance();
      NodePtr b = parseSum();
      if (a->type != b->type) {
        fail(op.pos,
             "tipos distintos a los lados de " + op.text + " (" + a->type + " y " + b->type + ")");
      }
      if (rel == Rel::kIn && a->type != 'C') fail(op.pos, "$ compara textos");
      if (a->type == 'L' && rel != Rel::kEq && rel != Rel::kExact && rel != Rel::kNe) {
        fail(op.pos, std::string("los valores lógicos solo se comparan con =, == o <>"_l1));
      }
      NodePtr n = make<CompareNode>(rel, std::move(a), std::move(b));
      if (tok_.kind == Tok::kOp && isRelation(tok_.text)) {
        fail(tok_.pos, "dos comparaciones seguidas; use AND u OR");
      }
      return n;
    }
    return a;
  }

  static bool isRelation(std::string_view t) {
    return t == "=" || t == "==" || t == "<>" || t == "!=" || t == "#" || t == "<" || t == "<=" ||
           t == ">" || t == ">=" || t == "$";
  }

  NodePtr parseSum() {
    NodePtr n = parseTerm();
    while (isOp("+") || isOp("-")) {
      const Token op = tok_;
      advance();
      NodePtr r = parseTerm();
      n = combine(op, std::move(n), std::move(r));
    }
    return n;
  }

  NodePtr combine(const Token& op, NodePtr a, NodePtr b) {
    const char x = a->type, y = b->type;
    const bool plus = op.text == "+";
    if (x == 'C' && y == 'C' && plus) return make<ConcatNode>(std::move(a), std::move(b));
    if (x == 'N' && y == 'N') return make<ArithNode>(op.text[0], std::move(a), std::move(b));
    if (x == 'D' && y == 'N') return make<DateShiftNode>(std::move(a), std::move(b), plus ? 1 : -1);
    if (x == 'N' && y == 'D' && plus) return make<DateShiftNode>(std::move(b), std::move(a), 1);
    if (x == 'D' && y == 'D' && !plus) return make<DateDiffNode>(std::move(a), std::move(b));
    fail(op.pos, "no se puede aplicar " + op.text + " a " + x + " y " + y);
  }

  NodePtr parseTerm() {
    NodePtr n = parseUnary();
    while (isOp("*") || isOp("/")) {
      const Token op = tok_;
      advance();
      NodePtr r = parseUnary();
      if (n->type != 'N' || r->type != 'N')
        fail(op.pos, op.text + std::string(" necesita dos números"_l1));
      n = make<ArithNode>(op.text[0], std::move(n), std::move(r));
    }
    return n;
  }

  NodePtr parseUnary() {
    if (isOp("-") || isOp("+")) {
      const Nest nest(*this);
      const Token op = tok_;
      advance();
      NodePtr n = parseUnary();
      if (n->type != 'N')
        fail(op.pos, "signo " + op.text + std::string(" delante de algo que no es un número"_l1));
      if (op.text == "+") return n;
      return make<NegNode>(std::move(n));
    }
    return parsePrimary();
  }

  NodePtr parsePrimary() {
    const Token t = tok_;
    switch (t.kind) {
      case Tok::kNumber:
        advance();
        return make<ConstNode>(t.number);
      case Tok::kText:
        advance();
        return make<ConstNode>(t.text);
      case Tok::kTrue:
      case Tok::kFalse:
        advance();
        return make<ConstNode>(t.kind == Tok::kTrue);
      case Tok::kDate:
        advance();
        return dateLiteral(t);
      case Tok::kLParen: {
        advance();
        NodePtr n = parseOr();
        expect(Tok::kRParen, "\")\"");
        return n;
      }
      case Tok::kName:
        advance();
        if (tok_.kind == Tok::kLParen) return call(t);
        return column(t);
      case Tok::kEnd:
        fail(t.pos, "falta un valor al final");
      default:
        fail(t.pos, "se esperaba un valor y hay " + describe(t));
    }
  }

  NodePtr column(const Token& t) {
    const auto c = findField(schema_, t.text);
    if (!c) fail(t.pos, "columna desconocida " + t.text);
    const Field& f = schema_[*c];
    char type;
    switch (f.type) {
      case 'C':
      case 'M':
      case 'G':
        type = 'C';
        break;
      case 'B':
        type = f.width == 10 ? 'C' : 'N';
        break;
      case 'N':
      case 'F':
      case 'I':
      case 'Y':
        type = 'N';
        break;
      case 'D':
        type = 'D';
        break;
      case 'T':
        type = 'T';
        break;
      case 'L':
        type = 'L';
        break;
      default:
        fail(t.pos, "la columna " + t.text + " es de un tipo que no se compara");
    }
    return make<ColumnNode>(type, *c);
  }

  NodePtr dateLiteral(const Token& t) {
    std::string s = t.text;
    if (s.empty()) return make<ConstNode>(Date());
    if (s[0] == '^') s.erase(0, 1);
    const auto num = [&](std::size_t from, std::size_t len, int& out) {
      if (from + len > s.size()) return false;
      const auto r = std::from_chars(s.data() + from, s.data() + from + len, out);
      return r.ec == std::errc() && r.ptr == s.data() + from + len;
    };
    int y = 0, m = 0, d = 0, hh = 0, mi = 0, ss = 0;
    bool ok = false, has_time = false;
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {  // yyyy-mm-dd[Thh:mm:ss]
      ok = num(0, 4, y) && num(5, 2, m) && num(8, 2, d);
      if (ok && s.size() > 10) {
        has_time = true;
        ok = s.size() == 19 && (s[10] == 'T' || s[10] == ' ') && s[13] == ':' && s[16] == ':' &&
             num(11, 2, hh) && num(14, 2, mi) && num(17, 2, ss) && hh < 24 && mi < 60 && ss < 60;
      }
    } else if ((s.size() == 10 || s.size() == 8) && s[2] == '/' && s[5] == '/') {  // dd/mm/yy[yy]
      ok = num(0, 2, d) && num(3, 2, m) && num(6, s.size() - 6, y);
      if (ok && s.size() == 8) y = expandTwoDigitYear(y);
    }
    const Date date = ok ? Date::fromCivil(y, m, d) : Date();
    if (date.empty())
      fail(t.pos, std::string("fecha no válida {"_l1) + t.text + "} (se espera {aaaa-mm-dd})");
    if (has_time) return make<ConstNode>(DateTime(date, hh, mi, ss));
    return make<ConstNode>(date);
  }

  std::vector<std::pair<NodePtr, std::size_t>> arguments() {
    std::vector<std::pair<NodePtr, std::size_t>> args;
    advance();  // (
    if (tok_.kind == Tok::kRParen) {
      advance();
      return args;
    }
    for (;;) {
      const std::size_t pos = tok_.pos;
      args.emplace_back(parseOr(), pos);
      if (tok_.kind == Tok::kComma) {
        advance();
        continue;
      }
      expect(Tok::kRParen, "\",\" o \")\"");
      return args;
    }
  }

  // A constant whole number argument (STR's width and decimals).
  int constantInt(const std::pair<NodePtr, std::size_t>& a, int lo, int hi) {
    static const struct NoRow final : RowAccessor {
      std::string_view text(std::size_t) const override { return {}; }
      double number(std::size_t) const override { return 0; }
      Date date(std::size_t) const override { return Date(); }
      bool logical(std::size_t) const override { return false; }
    } no_row;
    if (a.first->type != 'N' || !dynamic_cast<const ConstNode*>(a.first.get())) {
      fail(a.second, std::string("se esperaba un número constante"_l1));
    }
    const double v = a.first->number(no_row);
    if (v != std::floor(v) || v < lo || v > hi) {
      fail(a.second, "número fuera de " + std::to_string(lo) + ".." + std::to_string(hi));
    }
    return static_cast<int>(v);
  }

  NodePtr call(const Token& name) {
    const std::string fn = upper(name.text);
    auto args = arguments();
    const auto arity = [&](std::size_t lo, std::size_t hi) {
      if (args.size() < lo || args.size() > hi) {
        fail(name.pos,
             fn + "() lleva " +
                 (lo == hi ? std::to_string(lo) : std::to_string(lo) + " a " + std::to_string(hi)) +
                 " argumentos");
      }
    };
    const auto need = [&](std::size_t i, char type) {
      if (args[i].first->type != type) {
        fail(args[i].second,
             fn + "(): el argumento " + std::to_string(i + 1) + " debe ser de tipo " + type);
      }
    };
    if (fn == "UPPER" || fn == "LOWER" || fn == "TRIM" || fn == "RTRIM" || fn == "LTRIM" ||
        fn == "ALLTRIM") {
      arity(1, 1);
      need(0, 'C');
      const TextFnNode::Fn f = fn == "UPPER"     ? TextFnNode::kUpper
                               : fn == "LOWER"   ? TextFnNode::kLower
                               : fn == "LTRIM"   ? TextFnNode::kLTrim
                               : fn == "ALLTRIM" ? TextFnNode::kAllTrim
                                                 : TextFnNode::kRTrim;
      return make<TextFnNode>(f, std::move(args[0].first));
    }
    if (fn == "DTOS") {
      arity(1, 1);
      need(0, 'D');
      return make<DtosNode>(std::move(args[0].first));
    }
    if (fn == "STR") {
      arity(1, 3);
      need(0, 'N');
      const int width = args.size() > 1 ? constantInt(args[1], 1, 255) : 10;
      const int decimals = args.size() > 2 ? constantInt(args[2], 0, 18) : 0;
      return make<StrNode>(std::move(args[0].first), width, decimals);
    }
    if (fn == "VAL") {
      arity(1, 1);
      need(0, 'C');
      return make<ValNode>(std::move(args[0].first));
    }
    if (fn == "EMPTY") {
      arity(1, 1);
      return make<EmptyNode>(std::move(args[0].first));
    }
    if (fn == "SUBSTR") {
      arity(2, 3);
      need(0, 'C');
      need(1, 'N');
      if (args.size() > 2) need(2, 'N');
      return make<SubstrNode>(std::move(args[0].first), std::move(args[1].first),
                              args.size() > 2 ? std::move(args[2].first) : nullptr);
    }
    if (fn == "LEFT") {
      arity(2, 2);
      need(0, 'C');
      need(1, 'N');
      return make<SubstrNode>(std::move(args[0].first), nullptr, std::move(args[1].first));
    }
    fail(name.pos, std::string("función desconocida "_l1) + name.text + "()");
  }

  void needLogical(const Node& n, const Token& op) const {
    if (n.type != 'L') fail(op.pos, op.text + std::string(" necesita valores lógicos"_l1));
  }

  std::string_view src_;
  const std::vector<Field>& schema_;
  std::size_t at_ = 0;
  Token tok_;
  int depth_ = 0;
  int nodes_ = 0;
};

}  // namespace

NodePtr parse(std::string_view text, const std::vector<Field>& schema) {
  return Parser(text, schema).parseAll();
}

}  // namespace kex::table::expr
