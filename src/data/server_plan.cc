/*
 * Rewrites a statement with ? markers into a PREPARE text with numbered parameters and a matching
 * EXECUTE text. The scanner makes one pass from left to right: step() picks a handler by the
 * current character, and the handler copies or replaces its token and moves pos_ past it. A
 * handler that returns false rejects the whole text, and serverPlan then gives no plan. The marker
 * count of that pass also sets the number of arguments in EXECUTE.
 */
#include "data/server_plan.h"

#include <cctype>

#include "base/latin1.h"

namespace kex::data {

namespace {

bool isWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up count as letters, so an accented name stays one word. The unsigned cast is
  // needed because isalnum is undefined for negative values.
  return std::isalnum(u) || c == '_' || u >= 0x80;
}

// Reads a statement's text token by token, copying it to `out` with each
// parameter marker replaced; quoted texts, quoted names and comments are
// copied whole.
class MarkerScanner {
 public:
  MarkerScanner(std::string_view sql, const std::vector<std::string>& casts)
      : sql_(sql), casts_(casts) {}

  // False when the text is not one plannable statement.
  bool scan() {
    while (pos_ < sql_.size()) {
      if (!step()) return false;
    }
    return markers_ > 0 && !first_word_.empty();
  }
  const std::string& body() const { return out_; }
  int markers() const { return markers_; }

 private:
  bool step() {
    const char c = sql_[pos_];
    // The ';' is not copied to the output. White space and comments may still follow it, so
    // "DELETE ...; -- done" remains one statement.
    if (after_end_ && !std::isspace(static_cast<unsigned char>(c)) && !startsComment())
      return false;  // a second statement
    // Quotes and comments are recognised before '?', which keeps a question mark inside them from
    // being numbered.
    if (c == '\'') return quoted('\'', backslashEscapes());
    if (c == '"') return quoted('"', false);
    if (c == '-' && peek(1) == '-') return lineComment();
    if (c == '/' && peek(1) == '*') return blockComment();
    if (c == '$') return dollar();
    if (c == '?') return marker();
    if (c == ';') {
      after_end_ = true;
      ++pos_;
      return true;
    }
    if (isWordChar(c)) return word();
    out_ += c;
    ++pos_;
    return true;
  }

  char peek(std::size_t ahead) const {
    return pos_ + ahead < sql_.size() ? sql_[pos_ + ahead] : '\0';
  }
  bool startsComment() const {
    return (sql_[pos_] == '-' && peek(1) == '-') || (sql_[pos_] == '/' && peek(1) == '*');
  }
  // E'...' takes backslash escapes; the E is the word just copied.
  bool backslashEscapes() const {
    // The E must stand alone: in "= E'a\'b'" the backslash hides the inner quote, while a longer
    // word ending in e does not switch escapes on.
    return pos_ > 0 && (sql_[pos_ - 1] == 'E' || sql_[pos_ - 1] == 'e') &&
           (pos_ < 2 || !isWordChar(sql_[pos_ - 2]));
  }

  bool quoted(char quote, bool backslash) {
    std::size_t i = pos_ + 1;
    for (;;) {
      if (i >= sql_.size()) return false;
      if (backslash && sql_[i] == '\\') {
        // This may step past the end of the text; the length test at the top of the loop then
        // reports an unterminated quote.
        i += 2;
        continue;
      }
      if (sql_[i] == quote) {
        // A doubled quote is one quote character of the text, so 'it''s' is copied as a single
        // token.
        if (i + 1 < sql_.size() && sql_[i + 1] == quote) {
          i += 2;
          continue;
        }
        break;
      }
      ++i;
    }
    copyTo(i + 1);
    return true;
  }

  bool lineComment() {
    const std::size_t end = sql_.find('\n', pos_);
    // The newline stays for the next step, which copies it, so the comment does not swallow what
    // follows it in the output.
    copyTo(end == std::string_view::npos ? sql_.size() : end);
    return true;
  }

  // PostgreSQL's block comments nest.
  bool blockComment() {
    int depth = 0;
    std::size_t i = pos_;
    while (i + 1 < sql_.size()) {
      if (sql_[i] == '/' && sql_[i + 1] == '*') {
        ++depth;
        i += 2;
      } else if (sql_[i] == '*' && sql_[i + 1] == '/') {
        i += 2;
        if (--depth == 0) {
          copyTo(i);
          return true;
        }
      } else {
        ++i;
      }
    }
    return false;
  }

  // $tag$...$tag$ is a quoted text; $1 is a positional parameter, which a
  // text written with markers cannot also hold.
  bool dollar() {
    std::size_t i = pos_ + 1;
    if (i < sql_.size() && std::isdigit(static_cast<unsigned char>(sql_[i]))) return false;
    while (i < sql_.size() && isWordChar(sql_[i])) ++i;
    if (i >= sql_.size() || sql_[i] != '$') {
      copyTo(i);  // a $ inside a name or an operator
      return true;
    }
    // The tag includes both dollar signs, so the closing one must match exactly; for "$$" the tag
    // is "$$" itself.
    const std::string_view tag = sql_.substr(pos_, i - pos_ + 1);
    const std::size_t close = sql_.find(tag, i + 1);
    if (close == std::string_view::npos) return false;
    copyTo(close + tag.size());
    return true;
  }

  bool marker() {
    ++markers_;
    out_ += '$';
    out_ += std::to_string(markers_);
    // With casts {"::date", "::int4"}, "d = ? AND n = ?" becomes "d = $1::date AND n = $2::int4".
    // A marker beyond the list gets no cast.
    if (static_cast<std::size_t>(markers_) <= casts_.size()) out_ += casts_[markers_ - 1];
    ++pos_;
    return true;
  }

  bool word() {
    std::size_t i = pos_;
    while (i < sql_.size() && isWordChar(sql_[i])) ++i;
    const std::string w = upper(sql_.substr(pos_, i - pos_));
    if (first_word_.empty()) {
      // The first word decides whether PREPARE can take the statement. An opening parenthesis is
      // copied before it and does not count as a word.
      if (w != "SELECT" && w != "INSERT" && w != "UPDATE" && w != "DELETE" && w != "VALUES" &&
          w != "WITH")
        return false;
      first_word_ = w;
    } else if (first_word_ == "SELECT" && w == "INTO") {
      return false;  // SELECT ... INTO creates a table, which PREPARE does not take
    }
    copyTo(i);
    return true;
  }

  void copyTo(std::size_t end) {
    out_.append(sql_.substr(pos_, end - pos_));
    pos_ = end;
  }

  std::string_view sql_;
  const std::vector<std::string>& casts_;
  std::size_t pos_ = 0;
  std::string out_;
  std::string first_word_;
  int markers_ = 0;
  bool after_end_ = false;
};

}  // namespace

std::optional<ServerPlan> serverPlan(std::string_view sql, const std::string& name,
                                     const std::vector<std::string>& casts) {
  MarkerScanner scanner(sql, casts);
  if (!scanner.scan()) return std::nullopt;
  ServerPlan plan;
  // For the name p1 and "DELETE FROM t WHERE a = ? AND b = ?" without casts, the pair is "PREPARE
  // p1 AS DELETE FROM t WHERE a = $1 AND b = $2" and "EXECUTE p1(?, ?)".
  plan.prepare = "PREPARE " + name + " AS " + scanner.body();
  plan.execute = "EXECUTE " + name + "(";
  for (int i = 0; i < scanner.markers(); ++i) plan.execute += i == 0 ? "?" : ", ?";
  plan.execute += ")";
  return plan;
}

}  // namespace kex::data
