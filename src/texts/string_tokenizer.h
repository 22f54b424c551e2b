// `StringTokenizer`: splits a line of text into tokens at a set of
// separator characters.
//
//   StringTokenizer t("12,x", ",");
//   t.parseNumbers();
//   t.nextToken();   // 2 (a number token), nToken() 12
//   t.nextToken();   // 1 (a text token), sToken() "x"
//   t.nextToken();   // -1, no further token
//
// Each character of the separator text is one separator (the tab when none
// is given). Blanks (codes 0 to 32) before a token are skipped, and so are
// separators unless they are returned as tokens; runs of separators give no
// empty tokens. A space stays inside a token; a control character (1 to 31)
// or a separator ends it. A text token of two or more characters between the
// same quote characters (' or ") loses them; quotes do not protect
// separators. Separators that are blanks (the default tab) are always
// skipped, even when separators are returned.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/value.h"

namespace kex::util {

class StringTokenizer : public Object {
 public:
  static constexpr std::string_view kClassName = "StringTokenizer";
  static constexpr int kNoToken = -1;
  static constexpr int kTextToken = 1;
  static constexpr int kNumberToken = 2;

  StringTokenizer() { init(Value(""), Value()); }
  StringTokenizer(std::string_view text, std::string_view separators) {
    init(Value(text), Value(separators));
  }
  std::string_view className() const override { return kClassName; }

  // Starts over on the text (a value that is no text counts as the empty
  // text); separators that are not a text leave the tab. Numbers and
  // returned separators are switched off.
  void init(const Value& text, const Value& separators);
  void parseNumbers() { parsen_ = true; }
  void returnSeparators() { retsep_ = true; }

  // kNoToken, kTextToken or kNumberToken; the token is in sToken()/nToken().
  int nextToken();
  // Whether a further token follows; skips what lies before it.
  bool hasMoreTokens();

  const std::string& sToken() const { return svalue_; }
  double nToken() const { return nvalue_; }
  // The position of the next character to examine, from 1.
  std::size_t position() const { return i_ + 1; }
  const std::string& text() const { return texto_; }

 private:
  bool isBlank(unsigned char c) const { return c >= dblanco_ && c <= hblanco_; }
  bool isSeparator(unsigned char c) const { return sep_[c]; }
  // Skips blanks, and separators when they are not returned.
  void skip();

  std::string texto_;
  std::size_t i_ = 0;  // 0-based here
  bool parsen_ = false;
  bool retsep_ = false;
  std::array<bool, 256> sep_{};
  unsigned char dblanco_ = 0;
  unsigned char hblanco_ = 32;
  std::string svalue_;
  double nvalue_ = 0;
};

// The n-th token (from 1) of the text, or the empty text when there are
// fewer than n tokens or n is below 1.
std::string xtoken(std::string_view text, std::string_view separators, double n);

}  // namespace kex::util
