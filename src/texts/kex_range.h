// `kexRange`: a user's selection text such as "1-5,8" as closed intervals.
//
// The text is a list of values and low-high pairs separated by commas; a
// single value v is the interval (v, v). Bounds of kind "N" are numbers (a
// text that is no number counts 0), of any other kind the token's text with
// its inner and trailing spaces. Bounds are not reordered ("5-1" is valid and
// holds nothing); a trailing comma and an empty text are valid; "1-", "1-5-7"
// and ",2" are not. An empty code means no restriction at all.
//
//   KexRange r("P", "N", "1-5,8");
//   r.isElement(Value(3));   // true
//   r.isElement(Value(6));   // false
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/value.h"

namespace kex::util {

class KexRange : public Object {
 public:
  static constexpr std::string_view kClassName = "kexRange";
  static constexpr long kInvalid = -1;
  static constexpr long kUnrestricted = -2;

  KexRange() = default;
  KexRange(const Value& code, const Value& kind, const Value& text) { init(code, kind, text); }
  std::string_view className() const override { return kClassName; }

  void init(const Value& code, const Value& kind, const Value& text);
  // Parses the text into the intervals; false (and tope -1) when invalid.
  bool parse(std::string_view text);
  // False only when the range text was invalid.
  bool isValid() const { return tope_ != kInvalid; }
  // Whether the value lies in one of the intervals (see the class comment).
  bool isElement(const Value& value) const;

  long tope() const { return tope_; }
  char tipo() const { return tipo_; }
  const Value& codigo() const { return codigo_; }
  const std::vector<std::pair<Value, Value>>& intervals() const { return array_; }

 private:
  Value bound(const std::string& token) const;

  std::vector<std::pair<Value, Value>> array_;
  long tope_ = 0;
  char tipo_ = 'N';
  Value codigo_;
};

}  // namespace kex::util
