/*
 * Turns a script line, or a single command-line word, into the Line and Argument values that the
 * interpreter runs. tokenize splits the text into words, quoted texts, braces and equals signs,
 * each with its column. parseLine then reads an optional ? or target, the head and the arguments,
 * while toArgument gives each token its value. parseArgument takes the same steps for one word but
 * answers nullopt where parseLine throws. No state is kept between calls.
 */
#include "kex/script_parser.h"

#include <charconv>
#include <cmath>

#include "base/error.h"
#include "base/latin1.h"

namespace kex::script {
namespace {

struct Token {
  enum class Kind { kWord, kText, kBraces, kEquals };
  Kind kind;
  std::string text;  // the word, the text's content, or what stands inside the braces
  std::size_t column;
};

// Columns count from zero in the code and from one in messages: offset 0 is reported as column 1.
[[noreturn]] void fail(std::size_t column, const std::string& what) {
  throw Error(ErrorKind::kSyntax, "column " + std::to_string(column + 1) + ": " + what);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Only ASCII letters count, so a word with an accented Latin-1 letter is not a name.
bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// A quoted text from s[i] (the opening quote); i ends past the closing one.
std::string readText(std::string_view s, std::size_t& i) {
  const std::size_t start = i++;
  std::string out;
  for (;;) {
    if (i >= s.size()) fail(start, "text without its closing quote");
    if (s[i] == '"') {
      // The pair must be tested before the closing quote, or "a""b" would end after a; it reads as
      // a"b.
      if (i + 1 < s.size() && s[i + 1] == '"') {
        out += '"';
        i += 2;
        continue;
      }
      ++i;
      return out;
    }
    out += s[i++];
  }
}

// A text written $"..." from s[i] (the dollar sign), as the shell's $'...':
// \r, \n, \t, \\ and \" stand for a carriage return, a line feed, a tab,
// a backslash and a quote; any other backslash is refused, so that a text
// means what it says. i ends past the closing quote.
std::string readEscapedText(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  i += 2;
  std::string out;
  for (;;) {
    if (i >= s.size()) fail(start, "text without its closing quote");
    const char c = s[i];
    if (c == '"') {
      ++i;
      return out;
    }
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    // A backslash as the last character has nothing to escape, so it is reported as an unclosed
    // text, and s[i + 1] below stays in range.
    if (i + 1 >= s.size()) fail(start, "text without its closing quote");
    switch (s[i + 1]) {
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      default:
        fail(i, std::string("unknown escape \\") + s[i + 1] + R"( (\r \n \t \\ \" are known))");
    }
    i += 2;
  }
}

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < s.size()) {
    if (isBlank(s[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    // Starts a comment only where a token could begin; inside a word, as in a#b, the sign is part
    // of the word.
    if (s[i] == '#') break;
    // Needs no blanks around it: a=5 gives three tokens, a word, an equals sign and a word.
    if (s[i] == '=') {
      tokens.push_back({Token::Kind::kEquals, "=", start});
      ++i;
      continue;
    }
    if (s[i] == '"') {
      tokens.push_back({Token::Kind::kText, readText(s, i), start});
    } else if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '"') {
      tokens.push_back({Token::Kind::kText, readEscapedText(s, i), start});
    } else if (s[i] == '{') {
      const std::size_t close = s.find('}', i);
      if (close == std::string_view::npos) fail(start, "date without its closing brace");
      tokens.push_back({Token::Kind::kBraces, std::string(s.substr(i + 1, close - i - 1)), start});
      i = close + 1;
    } else {
      // A word ends at a blank or an equals sign, which is why it skips the check for a missing
      // blank below. A quote or an opening brace inside it is refused, as in ab"c".
      while (i < s.size() && !isBlank(s[i]) && s[i] != '=') {
        if (s[i] == '"' || s[i] == '{') fail(i, "a blank is missing before this");
        ++i;
      }
      tokens.push_back({Token::Kind::kWord, std::string(s.substr(start, i - start)), start});
      continue;
    }
    // Reached after a quoted text or braces: "a"b is refused, while a comment may follow directly.
    if (i < s.size() && !isBlank(s[i]) && s[i] != '#') fail(i, "a blank is missing here");
  }
  return tokens;
}

// Exactly `n` digits from s[pos]; -1 when they are not there.
int digits(std::string_view s, std::size_t pos, std::size_t n) {
  // Callers ask for at most four digits, so the sum cannot overflow an int.
  if (pos + n > s.size()) return -1;
  int v = 0;
  for (std::size_t k = pos; k < pos + n; ++k) {
    if (!isDigit(s[k])) return -1;
    v = v * 10 + (s[k] - '0');
  }
  return v;
}

std::optional<Value> readDate(std::string_view inside) {
  const std::string_view s = trim(inside);
  if (s.empty()) return Value(Date());
  // Allows 2025-07-01 (10 characters) and 2025-07-01T14:05:09 (19) only, which also keeps the
  // fixed positions read below inside the text.
  if (s.size() != 10 && s.size() != 19) return std::nullopt;
  const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
  if (y < 0 || m < 0 || d < 0 || s[4] != '-' || s[7] != '-') return std::nullopt;
  const Date date = Date::fromCivil(y, m, d);
  // An impossible day must not pass as the empty date, which is written with empty braces.
  if (date.empty()) return std::nullopt;
  if (s.size() == 10) return Value(date);
  const int hh = digits(s, 11, 2), mm = digits(s, 14, 2), ss = digits(s, 17, 2);
  if ((s[10] != 'T' && s[10] != 't' && s[10] != ' ') || s[13] != ':' || s[16] != ':') {
    return std::nullopt;
  }
  if (hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59) return std::nullopt;
  return Value(DateTime(date, hh, mm, ss));
}

std::optional<double> readNumber(std::string_view w) {
  if (w.empty()) return std::nullopt;
  std::size_t from = w[0] == '+' || w[0] == '-' ? 1 : 0;
  // Demands a digit, or a point and a digit, after the sign. Without this from_chars would also
  // take inf and nan, which are to be read as names.
  const bool starts_right =
      from < w.size() &&
      (isDigit(w[from]) || (w[from] == '.' && from + 1 < w.size() && isDigit(w[from + 1])));
  if (!starts_right) return std::nullopt;
  // from_chars accepts a leading minus but no plus.
  if (w[0] == '+') w.remove_prefix(1);
  double n = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), n);
  // The whole word must be used up, so 5x is no number, and 1e999 is refused as out of range.
  if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(n)) return std::nullopt;
  return n;
}

std::optional<Argument> readWord(std::string_view w) {
  Argument a;
  if (w == "_") return a;  // left out
  if (!w.empty() && w[0] == '@') {
    // Refuses a lone @ and also @_, since the underscore alone is not a name.
    if (!isName(w.substr(1))) return std::nullopt;
    a.kind = Argument::Kind::kReference;
    a.name = std::string(w.substr(1));
    return a;
  }
  a.kind = Argument::Kind::kLiteral;
  if (equalsNoCase(w, ".T.")) {
    a.literal = Value(true);
  } else if (equalsNoCase(w, ".F.")) {
    a.literal = Value(false);
  } else if (equalsNoCase(w, ".NULL.")) {
    a.literal = Value::null();
  } else if (const auto n = readNumber(w)) {
    a.literal = Value(*n);
  } else if (isName(w)) {
    a.kind = Argument::Kind::kVariable;
    a.name = std::string(w);
  } else {
    return std::nullopt;
  }
  return a;
}

Argument toArgument(const Token& t) {
  switch (t.kind) {
    case Token::Kind::kText: {
      Argument a;
      a.kind = Argument::Kind::kLiteral;
      // Quoting fixes the kind: "5" stays a text and never goes through readNumber.
      a.literal = Value(t.text);
      return a;
    }
    case Token::Kind::kBraces: {
      const auto date = readDate(t.text);
      if (!date) fail(t.column, "not a date: {" + t.text + "}");
      Argument a;
      a.kind = Argument::Kind::kLiteral;
      a.literal = *date;
      return a;
    }
    case Token::Kind::kWord: {
      auto a = readWord(t.text);
      if (!a) fail(t.column, "cannot read: " + t.text);
      return *a;
    }
    case Token::Kind::kEquals:
      break;
  }
  // Also ends the function, since fail does not return; an equals sign lands here when it stands
  // anywhere but right after the first word.
  fail(t.column, "unexpected =");
}

}  // namespace

bool isName(std::string_view word) {
  // The lone underscore is kept for an argument left out, but _a is a name.
  if (word.empty() || word == "_" || !isNameStart(word[0])) return false;
  for (const char c : word) {
    if (!isNameStart(c) && !isDigit(c)) return false;
  }
  return true;
}

Line parseLine(std::string_view text) {
  std::vector<Token> tokens = tokenize(text);
  Line line;
  // A blank line or one with only a comment comes back still marked empty, and runLine skips it.
  if (tokens.empty()) return line;
  line.empty = false;
  std::size_t next = 0;
  // "?" may touch what follows it: "?a" prints a.
  if (tokens[0].kind == Token::Kind::kWord && tokens[0].text[0] == '?') {
    line.print = true;
    if (tokens[0].text.size() == 1) {
      next = 1;
    } else {
      // The column moves along with the text, so an error in "?a" points at the a. A quoted text
      // needs the blank, as in ? "x", because tokenize refuses a quote inside a word.
      tokens[0].text.erase(0, 1);
      tokens[0].column += 1;
    }
  }
  if (next + 1 < tokens.size() && tokens[next + 1].kind == Token::Kind::kEquals) {
    const Token& target = tokens[next];
    if (line.print) fail(target.column, "a printed line cannot keep its result");
    if (target.kind != Token::Kind::kWord || !isName(target.text)) {
      fail(target.column, "a variable name must stand before =");
    }
    line.target = target.text;
    next += 2;
  }
  // Catches a line that stops after "?" or after "a ="; the column given is one past its end.
  if (next >= tokens.size()) {
    fail(text.size(), line.print ? "nothing to print" : "a procedure name is missing");
  }
  const Token& head = tokens[next++];
  line.head = toArgument(head);
  // The head must be a value or a name, as evaluate takes whatever is not a literal for a name to
  // look up.
  if (line.head.kind == Argument::Kind::kReference || line.head.kind == Argument::Kind::kLeftOut) {
    fail(head.column, "a procedure name is missing");
  }
  for (; next < tokens.size(); ++next) {
    if (line.head.kind == Argument::Kind::kLiteral) {
      fail(tokens[next].column, "a value takes no arguments");
    }
    line.args.push_back(toArgument(tokens[next]));
  }
  return line;
}

std::optional<Argument> parseArgument(std::string_view word) {
  try {
    const std::vector<Token> tokens = tokenize(word);
    // An empty word, or one that starts with #, gives no token, and a=b gives three; the caller
    // gets nullopt and can keep the word as text.
    if (tokens.size() != 1 || tokens[0].kind == Token::Kind::kEquals) return std::nullopt;
    return toArgument(tokens[0]);
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace kex::script
