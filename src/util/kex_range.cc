#include "util/kex_range.h"

#include <string>

#include "base/latin1.h"
#include "util/string_tokenizer.h"
#include "util/value_functions.h"

namespace kex::util {

void KexRange::init(const Value& code, const Value& kind, const Value& text) {
  codigo_ = code;
  const std::string& k = kind.text();
  // An empty kind counts as 'N', and lower case is accepted: "n" gives 'N' too.
  tipo_ = k.empty() ? 'N' : upperLatin1(k[0]);
  array_.clear();
  tope_ = 0;
  // This return comes before the parsing, so with an empty code even a malformed text leaves the
  // range valid.
  if (code.empty()) {
    tope_ = kUnrestricted;
    return;
  }
  // A value that is no text is parsed as an empty one: valid, with no intervals, and so matching
  // nothing.
  parse(text.isText() ? std::string_view(text.text()) : std::string_view());
}

Value KexRange::bound(const std::string& token) const {
  return tipo_ == 'N' ? Value(leadingNumber(token)) : Value(token);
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
  // The kind is compared first, so even an unrestricted range turns down a value of another kind.
  if (value.kind() != tipo_) return false;
  if (tope_ == 0 || tope_ == kInvalid) return false;
  if (tope_ == kUnrestricted) return true;
  for (const auto& [low, high] : array_) {
    if (tipo_ == 'N') {
      if (low.number() <= value.number() && value.number() <= high.number()) return true;
    } else if (low.kind() == value.kind() && high.kind() == value.kind()) {
      const std::string& v = value.text();
      // Texts compare byte by byte, not by numeric value: "10" lies between "1" and "5" here,
      // whereas for kind 'N' it doesn't.
      if (low.text() <= v && v <= high.text()) return true;
    }
  }
  return false;
}

}  // namespace kex::util
