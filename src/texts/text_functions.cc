#include "texts/text_functions.h"

#include "base/latin1.h"

namespace kex {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string truncx(std::string_view text, int length) {
  const std::string_view t = trim(text);
  const auto n = static_cast<std::size_t>(length < 0 ? 0 : length);
  if (t.size() <= n) return std::string(t);
  if (length > 5) return std::string(t.substr(0, n - 3)) + "...";
  return std::string(t.substr(0, n));
}

std::string xPadL(std::string_view text, int length, char fill) {
  return padLeft(text, static_cast<std::size_t>(length < 0 ? 0 : length), fill);
}

int applyWordWrap(std::string_view text, int max, std::vector<std::string>& lines) {
  if (max < 1) return 0;
  const auto width = static_cast<std::size_t>(max);
  std::string_view rest = trimBlanks(text);
  int count = 0;
  while (!rest.empty()) {
    std::string_view line = rest.substr(0, width);
    std::size_t next;
    if (rest.size() > width && !isBlank(rest[width])) {
      // The cut falls inside a word: break at the line's last space, or cut
      // the word when the line has none.
      const std::size_t space = line.rfind(' ');
      if (space != std::string_view::npos) {
        line = line.substr(0, space);
        next = space + 1;
      } else {
        next = width;
      }
    } else {
      next = width + 1;
    }
    rest = trimBlanks(next < rest.size() ? rest.substr(next) : std::string_view());
    ++count;
    if (lines.size() < static_cast<std::size_t>(count))
      lines.resize(static_cast<std::size_t>(count));
    lines[static_cast<std::size_t>(count - 1)].assign(line);
  }
  return count;
}

}  // namespace kex
