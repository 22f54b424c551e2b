#include "texts/xml_scanners.h"

#include <algorithm>

#include "base/latin1.h"

namespace kex::util {
namespace {

constexpr auto npos = std::string_view::npos;

// The n-th occurrence (from 1) of the pattern at or after `from`; an
// occurrence may begin inside the one before.
std::size_t nth(std::string_view text, std::string_view pattern, long n, std::size_t from = 0) {
  std::size_t pos = text.find(pattern, from);
  for (long k = 1; k < n && pos != npos; ++k) pos = text.find(pattern, pos + 1);
  return pos;
}

// The last occurrence of the pattern in `text` that begins before `pos`.
std::size_t previous(std::string_view text, std::string_view pattern, std::size_t pos) {
  return pos == 0 ? npos : text.rfind(pattern, pos - 1);
}

// Occurrence argument: 0 asks for the default 1; below 0 is none (0 back).
long occurrence(long n) { return n == 0 ? 1 : (n < 0 ? 0 : n); }

// Counts the occurrences of a pattern that lie wholly before a limit that
// only moves forward, each part of the text searched once.
class Counter {
 public:
  Counter(std::string_view text, std::string_view pattern, std::size_t from)
      : text_(text), pattern_(pattern), next_(text.find(pattern, from)) {}
  long countBefore(std::size_t limit) {
    while (next_ != npos && next_ + pattern_.size() <= limit) {
      ++count_;
      next_ = text_.find(pattern_, next_ + 1);
    }
    return count_;
  }

 private:
  std::string_view text_, pattern_;
  std::size_t next_;
  long count_ = 0;
};

std::string slice(std::string_view text, std::size_t begin, std::size_t end) {
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::string gettoken(std::string_view text, std::string_view name, long n) {
  n = occurrence(n);
  if (n == 0) return "";
  const std::string attr = "<" + std::string(name) + " ";
  const std::string plain = "<" + std::string(name) + ">";
  const std::string end_tag = "</" + std::string(name) + ">";

  std::size_t start = nth(text, attr, n);
  if (start == npos) start = nth(text, plain, n);
  if (start == npos) return "";
  const std::size_t first_end = text.find(end_tag, start);
  if (first_end == npos) return "";
  std::size_t token_end = first_end + end_tag.size();

  // Each further start tag of the same name inside the token, of either
  // form, takes one more end tag.
  Counter attrs(text, attr, start), plains(text, plain, start);
  for (long d = 2;; ++d) {
    if (attrs.countBefore(token_end) < d && plains.countBefore(token_end) < d) break;
    const std::size_t next_end = text.find(end_tag, token_end);
    if (next_end == npos) return "";
    token_end = next_end + end_tag.size();
  }
  return slice(text, start, token_end);
}

std::string getValue(std::string_view element) {
  const std::size_t close = element.rfind("</");
  if (close == npos) return "";
  const std::size_t gt = element.find('>', close + 2);
  if (gt == npos) return "";
  const std::string open = "<" + std::string(element.substr(close + 2, gt - close - 2));
  const std::size_t start = element.substr(0, close).find(open);
  if (start == npos) return "";
  const std::size_t from = start + open.size() + 1;
  if (from > close) return "";
  return slice(element, from, close);
}

std::string getEnvToken(std::string_view text, std::string_view fragment, std::string_view name,
                        long level) {
  level = occurrence(level);
  if (level == 0) return "";
  const std::size_t p = text.find(fragment);
  if (p == npos) return "";
  const std::string start_tag = "<" + std::string(name) + " ";
  const std::string end_tag = "</" + std::string(name) + ">";

  // Backwards from the fragment: an end tag after a start tag closes that
  // element before the fragment; a start tag without one encloses it.
  const std::string_view before = text.substr(0, p);
  std::size_t s = before.rfind(start_tag), e = before.rfind(end_tag);
  for (long found = 0;;) {
    if (s == npos) return "";
    if (e != npos && e > s) {
      e = previous(before, end_tag, e);
    } else if (++found == level) {
      break;
    }
    s = previous(before, start_tag, s);
  }
  const std::size_t start = s;

  // Forwards: a start tag before the next end tag opens an element that this
  // end tag closes; an end tag without one closes an enclosing level.
  s = text.find(start_tag, p);
  e = text.find(end_tag, p);
  for (long found = 0;;) {
    if (e == npos) return "";
    if (s != npos && s < e) {
      s = text.find(start_tag, s + 1);
    } else if (++found == level) {
      break;
    }
    e = text.find(end_tag, e + 1);
  }
  return slice(text, start, e + end_tag.size());
}

std::string getOutToken(std::string_view text, std::string_view fragment, long count) {
  count = occurrence(count);
  if (count == 0) return "";
  const std::size_t p = text.find(fragment);
  if (p == npos) return "";
  const std::size_t close = nth(text, "</", count, p);
  if (close == npos) return "";
  const std::size_t gt = text.find('>', close + 2);
  if (gt == npos) return "";
  const std::string open = "<" + std::string(text.substr(close + 2, gt - close - 2));
  const std::size_t start = text.rfind(open, p);
  if (start == npos) return "";
  return slice(text, start, gt + 1);
}

std::string getNextToken(std::string_view text, std::string_view fragment, long n,
                         std::string_view name) {
  n = occurrence(n);
  if (n == 0) return "";
  const std::size_t p = nth(text, fragment, n);
  if (p == npos) return "";
  const std::size_t start = text.rfind("<" + std::string(name), p);
  if (start == npos) return "";
  const std::string end_tag = "</" + std::string(name) + ">";
  const std::size_t e = text.find(end_tag, p);
  if (e == npos) return "";
  return slice(text, start, e + end_tag.size());
}

std::string getInToken(std::string_view text, std::string_view key) {
  const std::size_t k = text.find(key);
  if (k == npos) return "";
  const std::size_t after = k + key.size();
  const std::size_t q1 = text.find('"', after);
  if (q1 == npos) return "";
  const std::size_t q2 = text.find('"', q1 + 1);
  if (q2 == npos) return "";
  std::string_view piece = trim(text.substr(after, q2 + 1 - after));
  if (!piece.empty() && piece.front() == '"') piece.remove_prefix(1);
  if (!piece.empty() && piece.back() == '"') piece.remove_suffix(1);
  return std::string(piece);
}

long getDepth(std::string_view text, std::string_view name) {
  const std::string attr = "<" + std::string(name) + " ";
  const std::string plain = "<" + std::string(name) + ">";
  Counter attrs(text, attr, 0), plains(text, plain, 0);
  return 1 + std::max(attrs.countBefore(text.size()), plains.countBefore(text.size()));
}

}  // namespace kex::util
