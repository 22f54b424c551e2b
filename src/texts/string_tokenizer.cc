#include "texts/string_tokenizer.h"

#include <cmath>

namespace kex::util {

void StringTokenizer::init(const Value& text, const Value& separators) {
  texto_ = text.isText() ? text.text() : std::string();
  i_ = 0;
  parsen_ = false;
  retsep_ = false;
  sep_.fill(false);
  const std::string_view seps = separators.isText() ? std::string_view(separators.text()) : "\t";
  for (const char c : seps) sep_[static_cast<unsigned char>(c)] = true;
  svalue_.clear();
  nvalue_ = 0;
}

void StringTokenizer::skip() {
  const std::size_t n = texto_.size();
  while (i_ < n) {
    const auto c = static_cast<unsigned char>(texto_[i_]);
    if (!(isBlank(c) || (isSeparator(c) && !retsep_))) break;
    ++i_;
  }
}

int StringTokenizer::nextToken() {
  svalue_.clear();
  nvalue_ = 0;
  const std::size_t n = texto_.size();
  if (i_ >= n) return kNoToken;
  skip();

  const std::size_t begin = i_;
  bool digits = true;
  while (i_ < n) {
    const auto c = static_cast<unsigned char>(texto_[i_]);
    if (isSeparator(c) || (c < 32 && c != 0)) break;
    if (parsen_ && digits) {
      if (c >= '0' && c <= '9') {
        nvalue_ = nvalue_ * 10 + (c - '0');
      } else {
        digits = false;
      }
    }
    ++i_;
  }
  svalue_.assign(texto_, begin, i_ - begin);

  const bool at_separator = i_ < n && isSeparator(static_cast<unsigned char>(texto_[i_]));
  if (at_separator && retsep_) {
    if (svalue_.empty()) {
      svalue_.assign(1, texto_[i_]);
      ++i_;
      digits = true;  // a returned separator counts as a number token
      nvalue_ = 0;
    }
  } else {
    ++i_;
  }

  if (svalue_.empty()) return kNoToken;
  if (parsen_ && digits) return kNumberToken;
  if (svalue_.size() >= 2) {
    const char q = svalue_.front();
    if ((q == '\'' || q == '"') && svalue_.back() == q)
      svalue_ = svalue_.substr(1, svalue_.size() - 2);
  }
  return kTextToken;
}

bool StringTokenizer::hasMoreTokens() {
  skip();
  return i_ < texto_.size();
}

std::string xtoken(std::string_view text, std::string_view separators, double n) {
  if (!(n >= 1)) return "";
  const double wanted = std::floor(n);
  StringTokenizer t(text, separators);
  double read = 0;
  while (read < wanted - 1 && t.hasMoreTokens()) {
    t.nextToken();
    ++read;
  }
  if (read == wanted - 1 && t.hasMoreTokens()) {
    t.nextToken();
    return t.sToken();
  }
  return "";
}

}  // namespace kex::util
