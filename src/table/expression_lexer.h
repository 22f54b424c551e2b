// The tokens of the expression language (expression.h) and the scanner that
// cuts a text into them. Internal to the table engine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kex::table::expr {

// kex::Error(kSyntax) "Error de sintaxis en la posición N: why", N being
// the 1-based position of the 0-based offset `pos`.
[[noreturn]] void syntaxError(std::size_t pos, std::string_view why);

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

// The token as a message shows it: "fin", a text in quotes, else its text.
std::string describe(const Token& t);

class Lexer {
 public:
  // Scans the first token; a text that cannot be cut into tokens throws a
  // syntax error at the offending character, here or in advance().
  explicit Lexer(std::string_view src);

  const Token& token() const { return tok_; }
  void advance();

 private:
  void scanName();
  void scanNumber();
  void scanDotWord();  // .T. .F. .Y. .N. .AND. .OR. .NOT.
  void scanQuoted(char close, Tok kind, std::string_view unclosed);
  void scanOperator();

  std::string_view src_;
  std::size_t at_ = 0;
  Token tok_;
};

}  // namespace kex::table::expr
