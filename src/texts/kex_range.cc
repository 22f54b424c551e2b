#include "texts/kex_range.h"

#include <string>

#include "base/latin1.h"
#include "texts/string_tokenizer.h"
#include "values/value_functions.h"

namespace kex::util {
namespace {

// What the parser of a range text expects next.
enum class ParseState { kValue, kAfterValue, kUpperBound, kAfterUpperBound, kInvalid };
enum class RangeToken { kComma, kDash, kValue };

// A value opens an interval (v, v); a dash after it asks for the upper
// bound; a comma after a value or an upper bound asks for the next value.
// Anything else makes the text invalid.
ParseState nextState(ParseState state, RangeToken token) {
  switch (state) {
    case ParseState::kValue:
      return token == RangeToken::kValue ? ParseState::kAfterValue : ParseState::kInvalid;
    case ParseState::kAfterValue:
      if (token == RangeToken::kComma) return ParseState::kValue;
      return token == RangeToken::kDash ? ParseState::kUpperBound : ParseState::kInvalid;
    case ParseState::kUpperBound:
      return token == RangeToken::kValue ? ParseState::kAfterUpperBound : ParseState::kInvalid;
    case ParseState::kAfterUpperBound:
      return token == RangeToken::kComma ? ParseState::kValue : ParseState::kInvalid;
    case ParseState::kInvalid:
      break;
  }
  return ParseState::kInvalid;
}

}  // namespace

void KexRange::init(const Value& code, const Value& kind, const Value& text) {
  codigo_ = code;
  const std::string& k = kind.text();
  tipo_ = k.empty() ? 'N' : upperLatin1(k[0]);
  array_.clear();
  tope_ = 0;
  if (code.empty()) {
    tope_ = kUnrestricted;
    return;
  }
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
  ParseState state = ParseState::kValue;
  while (state != ParseState::kInvalid && t.hasMoreTokens()) {
    t.nextToken();
    const std::string& token = t.sToken();
    const RangeToken kind =
        token == "," ? RangeToken::kComma : (token == "-" ? RangeToken::kDash : RangeToken::kValue);
    state = nextState(state, kind);
    if (state == ParseState::kAfterValue) {
      const Value v = bound(token);
      array_.emplace_back(v, v);
    } else if (state == ParseState::kAfterUpperBound) {
      array_.back().second = bound(token);
    }
  }
  // The text may end anywhere but after a dash.
  if (state == ParseState::kInvalid || state == ParseState::kUpperBound) {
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
