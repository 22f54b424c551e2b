// The parser of the expression language described in expression.h:
// recursive descent over the tokens of expression_lexer.h, one function per
// precedence level, checking the operands' types as it builds the nodes of
// expression_nodes.h.
#include "table/expression_parser.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/latin1.h"
#include "table/expression_lexer.h"

namespace kex::table::expr {

namespace {

using namespace kex::literals;

// Each grammar function starts with the current token at the first token of its construct and
// leaves it at the first one after it, so the callers decide what may follow. Errors are thrown,
// and the nodes built so far are freed by their owners. The text and the schema are referred to,
// not copied, so both must outlive the parser.
class Parser {
 public:
  Parser(std::string_view src, const std::vector<Field>& schema)
      : src_(src), schema_(schema), lex_(src) {}

  NodePtr parseAll() {
    // Blank text is caught here to get its own message; the grammar would report a missing value
    // instead.
    if (trim(src_).empty()) syntaxError(0, std::string("expresión vacía"_l1));
    NodePtr n = parseOr();
    // parseOr stops at the first token that cannot continue the expression: in "1 2" it returns
    // the 1 and leaves the 2 for this test to refuse.
    if (tok().kind != Tok::kEnd) syntaxError(tok().pos, "sobra \"" + describe(tok()) + "\"");
    return n;
  }

 private:
  using Arguments = std::vector<std::pair<NodePtr, std::size_t>>;  // node, position

  // Bounds that keep a hostile text from exhausting the stack: nesting while
  // parsing, and the size of the tree that evaluation walks.
  static constexpr int kMaxDepth = 100;
  // The nesting limit alone is not enough: 1+1+1... is read by a loop, without nesting, yet each +
  // puts the tree one level deeper. A sum of k numbers takes 2k-1 nodes, so this limit stops it at
  // 1000 numbers.
  static constexpr int kMaxNodes = 2000;

  // Every node the parser builds passes here, to be counted.
  NodePtr add(NodePtr n) {
    if (++nodes_ > kMaxNodes) syntaxError(tok().pos, "expresión demasiado larga"_l1);
    return n;
  }

  const Token& tok() const { return lex_.token(); }
  void advance() { lex_.advance(); }

  // Counts one level for as long as its scope lives. Each way the grammar can re-enter itself
  // holds one: parseOr for parentheses and arguments, parseNot and parseUnary for repeated
  // prefixes. A new recursive rule needs one too.
  class Nest {
   public:
    explicit Nest(Parser& p) : p_(p) {
      // The outermost parseOr takes one level, so 99 nested parentheses pass and the 100th is
      // refused. A throw here skips the destructor and leaves depth_ one too high, which does not
      // matter because the error ends this parser's work.
      if (++p_.depth_ > kMaxDepth) syntaxError(p_.tok().pos, "expresión demasiado anidada"_l1);
    }
    ~Nest() { --p_.depth_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    Parser& p_;
  };

  // The kind is tested as well as the text, since a text literal may also hold "+".
  bool isOp(std::string_view op) const { return tok().kind == Tok::kOp && tok().text == op; }

  void expect(Tok kind, std::string_view what) {
    if (tok().kind != kind)
      syntaxError(tok().pos, "se esperaba " + std::string(what) + " y hay " + describe(tok()));
    advance();
  }

  // ------------------------------------------------ grammar
  NodePtr parseOr() {
    const Nest nest(*this);
    return parseLogical(Tok::kOr, &Parser::parseAnd, orNode);
  }

  // AND is read below OR and so binds tighter: a OR b AND c becomes a OR (b AND c).
  NodePtr parseAnd() { return parseLogical(Tok::kAnd, &Parser::parseNot, andNode); }

  // operand { op operand }, both sides logical, folded to the left.
  NodePtr parseLogical(Tok op_kind, NodePtr (Parser::*operand)(),
                       NodePtr (*join)(NodePtr, NodePtr)) {
    // With no operator after it, the operand is returned as it is, whatever its type; that is how
    // a plain number or text gets through the OR and AND levels.
    NodePtr n = (this->*operand)();
    while (tok().kind == op_kind) {
      // A copy, because advance() moves the lexer on and the operator is still needed for the
      // error position.
      const Token op = tok();
      advance();
      NodePtr r = (this->*operand)();
      // The types are checked once both sides are parsed, so a syntax error in the right operand
      // is reported before a wrong type in the left one.
      needLogical(*n, op);
      needLogical(*r, op);
      n = add(join(std::move(n), std::move(r)));
    }
    return n;
  }

  // NOT takes a whole comparison as its operand: NOT a = b means NOT (a = b). Calling itself
  // allows NOT NOT x.
  NodePtr parseNot() {
    if (tok().kind == Tok::kNot) {
      const Nest nest(*this);
      const Token op = tok();
      advance();
      NodePtr n = parseNot();
      needLogical(*n, op);
      return add(notNode(std::move(n)));
    }
    return parseComparison();
  }

  NodePtr parseComparison() {
    NodePtr a = parseSum();
    static constexpr std::pair<std::string_view, Rel> kRels[] = {
        {"=", Rel::kEq}, {"==", Rel::kExact}, {"<>", Rel::kNe}, {"!=", Rel::kNe}, {"#", Rel::kNe},
        {"<", Rel::kLt}, {"<=", Rel::kLe},    {">", Rel::kGt},  {">=", Rel::kGe}, {"$", Rel::kIn}};
    if (tok().kind != Tok::kOp) return a;
    for (const auto& [text, rel] : kRels) {
      if (tok().text != text) continue;
      const Token op = tok();
      advance();
      NodePtr b = parseSum();
      // The types must be the same letter, with no conversion: a date (D) cannot be compared with
      // a date-time (T), nor a number with a text.
      if (a->type != b->type) {
        syntaxError(op.pos, "tipos distintos a los lados de " + op.text + " (" + a->type + " y " +
                                b->type + ")");
      }
      if (rel == Rel::kIn && a->type != 'C') syntaxError(op.pos, "$ compara textos");
      // Logical values have no order, so only equality and inequality remain; $ was already
      // refused above.
      if (a->type == 'L' && rel != Rel::kEq && rel != Rel::kExact && rel != Rel::kNe) {
        syntaxError(op.pos, std::string("los valores lógicos solo se comparan con =, == o <>"_l1));
      }
      NodePtr n = add(compareNode(rel, std::move(a), std::move(b)));
      // a < b < c is refused here to give a clearer message than the general one for a leftover
      // token. With parentheses, (a < b) = c is accepted when c is logical.
      if (tok().kind == Tok::kOp && isRelation(tok().text)) {
        syntaxError(tok().pos, "dos comparaciones seguidas; use AND u OR");
      }
      return n;
    }
    return a;
  }

  // Repeats the spellings of kRels, so a new operator must go into both lists.
  static bool isRelation(std::string_view t) {
    return t == "=" || t == "==" || t == "<>" || t == "!=" || t == "#" || t == "<" || t == "<=" ||
           t == ">" || t == ">=" || t == "$";
  }

  // Folds to the left, so 10 - 3 - 2 is (10 - 3) - 2 = 5, and a date can take several shifts in a
  // row.
  NodePtr parseSum() {
    NodePtr n = parseTerm();
    while (isOp("+") || isOp("-")) {
      const Token op = tok();
      advance();
      NodePtr r = parseTerm();
      n = combine(op, std::move(n), std::move(r));
    }
    return n;
  }

  // The operand types choose the node; a pair not listed, such as C - C, N - D or anything with T,
  // ends in the error.
  NodePtr combine(const Token& op, NodePtr a, NodePtr b) {
    const char x = a->type, y = b->type;
    const bool plus = op.text == "+";
    if (x == 'C' && y == 'C' && plus) return add(concatNode(std::move(a), std::move(b)));
    if (x == 'N' && y == 'N') return add(arithmeticNode(op.text[0], std::move(a), std::move(b)));
    if (x == 'D' && y == 'N') return add(dateShiftNode(std::move(a), std::move(b), plus ? 1 : -1));
    // The operands are swapped because dateShiftNode takes the date first: 5 + D is built as D +
    // 5.
    if (x == 'N' && y == 'D' && plus) return add(dateShiftNode(std::move(b), std::move(a), 1));
    if (x == 'D' && y == 'D' && !plus) return add(dateDiffNode(std::move(a), std::move(b)));
    syntaxError(op.pos, "no se puede aplicar " + op.text + " a " + x + " y " + y);
  }

  NodePtr parseTerm() {
    NodePtr n = parseUnary();
    while (isOp("*") || isOp("/")) {
      const Token op = tok();
      advance();
      NodePtr r = parseUnary();
      if (n->type != 'N' || r->type != 'N')
        syntaxError(op.pos, op.text + std::string(" necesita dos números"_l1));
      n = add(arithmeticNode(op.text[0], std::move(n), std::move(r)));
    }
    return n;
  }

  // A sign binds tighter than * and /, and may stand before a right operand, as in 2 * -3.
  NodePtr parseUnary() {
    if (isOp("-") || isOp("+")) {
      const Nest nest(*this);
      const Token op = tok();
      advance();
      NodePtr n = parseUnary();
      if (n->type != 'N')
        syntaxError(op.pos,
                    "signo " + op.text + std::string(" delante de algo que no es un número"_l1));
      // A plus sign only requires a number and adds no node, so +5 still counts as a constant for
      // constantInt.
      if (op.text == "+") return n;
      return add(negateNode(std::move(n)));
    }
    return parsePrimary();
  }

  NodePtr parsePrimary() {
    const Token t = tok();
    switch (t.kind) {
      case Tok::kNumber:
        advance();
        return add(constantNode(t.number));
      case Tok::kText:
        advance();
        return add(constantNode(t.text));
      case Tok::kTrue:
      case Tok::kFalse:
        advance();
        return add(constantNode(t.kind == Tok::kTrue));
      case Tok::kDate:
        advance();
        return dateLiteral(t);
      case Tok::kLParen: {
        advance();
        // Parentheses restart at the lowest precedence and leave no node of their own.
        NodePtr n = parseOr();
        expect(Tok::kRParen, "\")\"");
        return n;
      }
      case Tok::kName:
        advance();
        // Only a following parenthesis makes a name a function, so a column may be called LEFT or
        // STR.
        if (tok().kind == Tok::kLParen) return call(t);
        return column(t);
      case Tok::kEnd:
        syntaxError(t.pos, "falta un valor al final");
      default:
        syntaxError(t.pos, "se esperaba un valor y hay " + describe(t));
    }
  }

  NodePtr column(const Token& t) {
    // The name becomes a position now, so the tree fits only rows laid out like this schema.
    const auto c = findField(schema_, t.text);
    if (!c) syntaxError(t.pos, "columna desconocida " + t.text);
    const char type = valueKind(schema_[*c]);
    if (type == 0) syntaxError(t.pos, "la columna " + t.text + " es de un tipo que no se compara");
    return add(columnNode(type, *c));
  }

  NodePtr dateLiteral(const Token& t) {
    std::string s = t.text;
    // An empty literal is the one way to write the empty date; it must return here, because the
    // check below treats an empty date as an error.
    if (s.empty()) return add(constantNode(Date()));
    if (s[0] == '^') s.erase(0, 1);
    // Reads exactly len characters from a fixed place. The end pointer is compared because
    // from_chars accepts a number followed by other characters: "1x" would otherwise pass as 1.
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
        // Comes after the date part and must bring the length to exactly 19, so a time without
        // seconds is refused. The length is tested first, which keeps the indexes within the text.
        ok = s.size() == 19 && (s[10] == 'T' || s[10] == ' ') && s[13] == ':' && s[16] == ':' &&
             num(11, 2, hh) && num(14, 2, mi) && num(17, 2, ss) && hh < 24 && mi < 60 && ss < 60;
      }
    } else if ((s.size() == 10 || s.size() == 8) && s[2] == '/' && s[5] == '/') {  // dd/mm/yy[yy]
      // The year takes what is left after dd/mm/: four digits of ten characters, two of eight.
      ok = num(0, 2, d) && num(3, 2, m) && num(6, s.size() - 6, y);
      if (ok && s.size() == 8) y = expandTwoDigitYear(y);
    }
    // Text in neither form also becomes an empty date, so one test below catches both that and a
    // day for which fromCivil gives an empty date.
    const Date date = ok ? Date::fromCivil(y, m, d) : Date();
    if (date.empty())
      syntaxError(t.pos,
                  std::string("fecha no válida {"_l1) + t.text + "} (se espera {aaaa-mm-dd})");
    if (has_time) return add(constantNode(DateTime(date, hh, mi, ss)));
    return add(constantNode(date));
  }

  Arguments arguments() {
    Arguments args;
    advance();  // (
    if (tok().kind == Tok::kRParen) {
      advance();
      return args;
    }
    for (;;) {
      // Taken before parsing, so that a later type error points at the start of the argument.
      const std::size_t pos = tok().pos;
      args.emplace_back(parseOr(), pos);
      if (tok().kind == Tok::kComma) {
        advance();
        continue;
      }
      expect(Tok::kRParen, "\",\" o \")\"");
      return args;
    }
  }

  // A constant whole number argument (STR's width and decimals).
  int constantInt(const Arguments::value_type& a, int lo, int hi) {
    // Only a literal number passes: 5+5 and -1 are operator nodes and get the "constant" message,
    // not the range one.
    const std::optional<double> constant = constantNumber(*a.first);
    if (!constant) syntaxError(a.second, std::string("se esperaba un número constante"_l1));
    const double v = *constant;
    // The range is tested before the cast, since casting a double that does not fit an int is
    // undefined.
    if (v != std::floor(v) || v < lo || v > hi) {
      syntaxError(a.second, "número fuera de " + std::to_string(lo) + ".." + std::to_string(hi));
    }
    return static_cast<int>(v);
  }

  // The functions: name, fewest and most arguments, and the type each
  // leading argument must have (STR's width and decimals are checked as
  // constants instead, EMPTY takes any type).
  struct Signature {
    std::string_view name;
    std::size_t min_args, max_args;
    std::string_view types;
  };
  // A function added here also needs its branch in function(), whose last return takes every
  // remaining name as SUBSTR.
  static constexpr Signature kFunctions[] = {
      {"UPPER", 1, 1, "C"}, {"LOWER", 1, 1, "C"},   {"TRIM", 1, 1, "C"},     {"RTRIM", 1, 1, "C"},
      {"LTRIM", 1, 1, "C"}, {"ALLTRIM", 1, 1, "C"}, {"DTOS", 1, 1, "D"},     {"STR", 1, 3, "N"},
      {"VAL", 1, 1, "C"},   {"EMPTY", 1, 1, ""},    {"SUBSTR", 2, 3, "CNN"}, {"LEFT", 2, 2, "CN"}};

  NodePtr call(const Token& name) {
    const std::string fn = upper(name.text);
    // The arguments are parsed before the name is looked up, so an error inside them is reported
    // ahead of an unknown function.
    Arguments args = arguments();
    for (const Signature& sig : kFunctions) {
      if (sig.name != fn) continue;
      checkArguments(sig, name.pos, args);
      return add(function(fn, args));
    }
    syntaxError(name.pos, std::string("función desconocida "_l1) + name.text + "()");
  }

  static void checkArguments(const Signature& sig, std::size_t pos, const Arguments& args) {
    const std::string fn(sig.name);
    if (args.size() < sig.min_args || args.size() > sig.max_args) {
      const std::string counts =
          sig.min_args == sig.max_args
              ? std::to_string(sig.min_args)
              : std::to_string(sig.min_args) + " a " + std::to_string(sig.max_args);
      syntaxError(pos, fn + "() lleva " + counts + " argumentos");
    }
    // Stops at the shorter of the two lists: for STR only the first argument is checked here.
    for (std::size_t i = 0; i < args.size() && i < sig.types.size(); ++i) {
      if (args[i].first->type != sig.types[i]) {
        syntaxError(args[i].second, fn + "(): el argumento " + std::to_string(i + 1) +
                                        " debe ser de tipo " + sig.types[i]);
      }
    }
  }

  // The node of a function whose arguments have been checked.
  NodePtr function(const std::string& fn, Arguments& args) {
    // Every signature asks for at least one argument, so args[0] exists.
    NodePtr first = std::move(args[0].first);
    if (fn == "UPPER") return textFunctionNode(TextFn::kUpper, std::move(first));
    if (fn == "LOWER") return textFunctionNode(TextFn::kLower, std::move(first));
    if (fn == "LTRIM") return textFunctionNode(TextFn::kLTrim, std::move(first));
    if (fn == "ALLTRIM") return textFunctionNode(TextFn::kAllTrim, std::move(first));
    if (fn == "TRIM" || fn == "RTRIM") return textFunctionNode(TextFn::kRTrim, std::move(first));
    if (fn == "DTOS") return dtosNode(std::move(first));
    if (fn == "VAL") return valNode(std::move(first));
    if (fn == "EMPTY") return emptyNode(std::move(first));
    if (fn == "STR") {
      // STR(N) alone means width 10 and no decimals. The constants are read into ints here, and
      // their nodes are freed with args.
      const int width = args.size() > 1 ? constantInt(args[1], 1, 255) : 10;
      const int decimals = args.size() > 2 ? constantInt(args[2], 0, 18) : 0;
      return strNode(std::move(first), width, decimals);
    }
    if (fn == "LEFT") return substrNode(std::move(first), nullptr, std::move(args[1].first));
    // Without a third argument the length is passed as null.
    return substrNode(std::move(first), std::move(args[1].first),  // SUBSTR
                      args.size() > 2 ? std::move(args[2].first) : nullptr);
  }

  void needLogical(const Node& n, const Token& op) const {
    if (n.type != 'L') syntaxError(op.pos, op.text + std::string(" necesita valores lógicos"_l1));
  }

  std::string_view src_;
  const std::vector<Field>& schema_;
  Lexer lex_;
  int depth_ = 0;
  // Never goes down, unlike depth_: nodes dropped later, such as STR's constants, still count.
  int nodes_ = 0;
};

}  // namespace

NodePtr parse(std::string_view text, const std::vector<Field>& schema) {
  return Parser(text, schema).parseAll();
}

}  // namespace kex::table::expr
