#include "util/kex_range.h"

#include <charconv>
#include <cmath>
#include <string>

#include "util/string_tokenizer.h"

namespace kex::util {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipDigits(std::string_view s, std::size_t i) {
  while (i < s.size() && isDigit(s[i])) ++i;
  return i;
}

}  // namespace

double numericValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::size_t begin = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t int_begin = i;
  i = skipDigits(text, i);
  bool any = i > int_begin;
  if (i < text.size() && text[i] == '.') {
    const std::size_t frac = skipDigits(text, i + 1);
    any = any || frac > i + 1;
    i = frac;
  }
  if (!any) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    const std::size_t digits = skipDigits(text, e);
    if (digits > e) i = digits;
  }
  std::string_view number = text.substr(begin, i - begin);
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  double value = 0;
  const auto res = std::from_chars(number.data(), number.data() + number.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone: the reading is an infinity or zero.
    const bool negative = !number.empty() && number.front() == '-';
    const std::size_t epos = number.find_first_of("eE");
    const bool tiny = epos != std::string_view::npos && number.find('-', epos) != number.npos;
    value = tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
  }
  return value;
}

void KexRange::init(const Value& code, const Value& kind, const Value& text) {
  codigo_ = code;
  const std::string& k = kind.text();
  tipo_ = k.empty() ? 'N' : static_cast<char>(k[0] >= 'a' && k[0] <= 'z' ? k[0] - 32 : k[0]);
  array_.clear();
  tope_ = 0;
  if (code.empty()) {
    tope_ = kUnrestricted;
    return;
  }
  parse(text.isText() ? std::string_view(text.text()) : std::string_view());
}

Value KexRange::bound(const std::string& token) const {
  return tipo_ == 'N' ? Value(numericValue(token)) : Value(token);
}

bool KexRange::parse(std::string_view text) {
  array_.clear();
  tope_ = 0;
  StringTokenizer t(text, ",-");
  t.returnSeparators();
  int state = 1;
  bool valid = true;
  while (valid && t.hasMoreTokens()) {
    t.nextToken();
    const std::string& token = t.sToken();
    const bool comma = token == ",", dash = token == "-";
    switch (state) {
      case 1:
        if (comma || dash) {
          valid = false;
        } else {
          const Value v = bound(token);
          array_.emplace_back(v, v);
          state = 2;
        }
        break;
      case 2:
        if (comma) {
          state = 1;
        } else if (dash) {
          state = 3;
        } else {
          valid = false;
        }
        break;
      case 3:
        if (comma || dash) {
          valid = false;
        } else {
          array_.back().second = bound(token);
          state = 4;
        }
        break;
      default:
        if (comma) {
          state = 1;
        } else {
          valid = false;
        }
        break;
    }
  }
  if (!valid || state == 3) {
    array_.clear();
    tope_ = kInvalid;
    return false;
  }
  tope_ = static_cast<long>(array_.size());
  return true;
}

bool KexRange::isElement(const Value& value) const {
  if (value.kind() != tipo_) return false;
  if (tope_ == 0 || tope_ == kInvalid) return false;
  if (tope_ == kUnrestricted) return true;
  for (const auto& [low, high] : array_) {
    if (tipo_ == 'N') {
      if (low.number() <= value.number() && value.number() <= high.number()) return true;
    } else if (low.kind() == value.kind() && high.kind() == value.kind()) {
      const std::string& v = value.text();
      if (low.text() <= v && v <= high.text()) return true;
    }
  }
  return false;
}

}  // namespace kex::util
