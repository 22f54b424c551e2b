/*
 * Cuts an expression text into tokens, holding one current token at a time. advance() skips
 * blanks, clears the token and picks a scanner by the next character; the scanner fills in kind
 * and text and moves at_ past what it took. Text that fits no scanner ends in syntaxError(), which
 * throws, so the lines after such a check can rely on it. The source is held as a view and must
 * outlive the lexer.
 */
#include "table/expression_lexer.h"

#include <cctype>
#include <charconv>

#include "base/error.h"
#include "base/latin1.h"

namespace kex::table::expr {

using namespace kex::literals;

namespace {

// The cast matters: std::isalpha is undefined for the negative values a signed char gives for
// bytes from 0x80 up.
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool isNamePart(char c) { return isNameStart(c) || isDigit(c); }

}  // namespace

void syntaxError(std::size_t pos, std::string_view why) {
  throw Error(ErrorKind::kSyntax, std::string("Error de sintaxis en la posición "_l1) +
                                      std::to_string(pos + 1) + ": " + std::string(why));
}

std::string describe(const Token& t) {
  switch (t.kind) {
    case Tok::kEnd:
      return "fin";
    case Tok::kText:
      return "\"" + t.text + "\"";
    default:
      return t.text;
  }
}

Lexer::Lexer(std::string_view src) : src_(src) { advance(); }

void Lexer::advance() {
  while (at_ < src_.size() && (src_[at_] == ' ' || src_[at_] == '\t')) ++at_;
  // A fresh token has kind kEnd, so at the end of the text it is enough to return, and further
  // calls keep giving kEnd. It also clears the number and text of the previous token.
  tok_ = Token{};
  tok_.pos = at_;
  if (at_ >= src_.size()) return;
  const char c = src_[at_];
  if (isNameStart(c)) return scanName();
  // A point starts a number only before a digit: ".5" is scanned here, while ".T." goes on to
  // scanDotWord().
  if (isDigit(c) || (c == '.' && at_ + 1 < src_.size() && isDigit(src_[at_ + 1]))) {
    return scanNumber();
  }
  if (c == '.') return scanDotWord();
  if (c == '"' || c == '\'') return scanQuoted(c, Tok::kText, "texto sin cerrar");
  if (c == '[') return scanQuoted(']', Tok::kText, "texto sin cerrar");
  if (c == '{') {
    scanQuoted('}', Tok::kDate, "fecha sin cerrar");
    // Trimmed so that "{ }" yields the same empty body as "{}".
    tok_.text = std::string(trim(tok_.text));
    return;
  }
  scanOperator();
}

// A column or function name, or one of the words AND, OR, NOT.
void Lexer::scanName() {
  std::size_t e = at_;
  while (e < src_.size() && isNamePart(src_[e])) ++e;
  tok_.text = std::string(src_.substr(at_, e - at_));
  at_ = e;
  // Only the comparison uses capitals; the token keeps the name as it was typed.
  const std::string up = upper(tok_.text);
  tok_.kind = up == "AND"   ? Tok::kAnd
              : up == "OR"  ? Tok::kOr
              : up == "NOT" ? Tok::kNot
                            : Tok::kName;
}

// Digits with at most one decimal point, not followed by a letter (so that
// "1abc" is an error, not the number 1 and the column abc). A point with a
// letter after it begins a word instead: "1.AND.x" is 1 .AND. x.
void Lexer::scanNumber() {
  std::size_t e = at_;
  while (e < src_.size() && isDigit(src_[e])) ++e;
  if (e < src_.size() && src_[e] == '.' && !(e + 1 < src_.size() && isNameStart(src_[e + 1]))) {
    ++e;
    while (e < src_.size() && isDigit(src_[e])) ++e;
  }
  // The fixed format takes no exponent, so "1e5" is not 100000: the scan ends at the "e" and the
  // letter check below rejects it.
  const auto r =
      std::from_chars(src_.data() + at_, src_.data() + e, tok_.number, std::chars_format::fixed);
  if (r.ec == std::errc::result_out_of_range)
    syntaxError(at_, std::string("número fuera de rango"_l1));
  if (r.ec != std::errc() || r.ptr != src_.data() + e) {
    syntaxError(at_, std::string("número no válido"_l1));
  }
  if (e < src_.size() && isNameStart(src_[e])) {
    syntaxError(e, std::string("número seguido de letras"_l1));
  }
  tok_.kind = Tok::kNumber;
  tok_.text = std::string(src_.substr(at_, e - at_));
  at_ = e;
}

void Lexer::scanDotWord() {
  // Everything up to the next point is the word, blanks included, so ".AND." is accepted and ".
  // AND ." is not.
  const std::size_t close = src_.find('.', at_ + 1);
  if (close == std::string_view::npos) syntaxError(at_, "\".\" inesperado");
  const std::string word = upper(src_.substr(at_ + 1, close - at_ - 1));
  tok_.text = std::string(src_.substr(at_, close - at_ + 1));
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
    syntaxError(at_, "\".\" inesperado");
  }
  at_ = close + 1;
}

// What stands between the opening character and `close`, which must follow.
void Lexer::scanQuoted(char close, Tok kind, std::string_view unclosed) {
  // There is no escape for the closing character: a text that contains a double quote has to be
  // written between single quotes or brackets.
  const std::size_t end = src_.find(close, at_ + 1);
  if (end == std::string_view::npos) syntaxError(at_, unclosed);
  tok_.kind = kind;
  tok_.text = std::string(src_.substr(at_ + 1, end - at_ - 1));
  at_ = end + 1;
}

void Lexer::scanOperator() {
  static constexpr std::string_view kTwo[] = {"==", "<>", "!=", "<=", ">="};
  // Pairs are tried before single characters; otherwise "<=" would come out as "<" and "=". At the
  // last character substr() gives one byte, which matches no pair.
  for (std::string_view op : kTwo) {
    if (src_.substr(at_, 2) == op) {
      tok_.kind = Tok::kOp;
      tok_.text = std::string(op);
      at_ += 2;
      return;
    }
  }
  const char c = src_[at_];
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
      // Unsigned, so that a byte such as 0xD1 is reported as 209 and not as a negative number.
      const auto b = static_cast<unsigned char>(c);
      syntaxError(at_, b >= 0x20 && b < 0x7F ? std::string("carácter inesperado '"_l1) + c + "'"
                                             : std::string("carácter inesperado (byte "_l1) +
                                                   std::to_string(b) + ")");
    }
  }
  tok_.text = std::string(1, c);
  ++at_;
}

}  // namespace kex::table::expr
