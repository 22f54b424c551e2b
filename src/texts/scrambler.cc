#include "texts/scrambler.h"

#include "base/latin1.h"

namespace kex {

char scrambleChar(char c) {
  const int code = static_cast<unsigned char>(c);
  if (code < 32) return c;
  const int mapped = code > kScrambleThreshold ? code - kScrambleOffset : code + kScrambleOffset;
  return static_cast<char>(static_cast<unsigned char>(mapped));
}

std::string xencripta(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = scrambleChar(c);
  return out;
}

std::string encripta(std::string_view text) { return xencripta(padRight(text, 10)); }

}  // namespace kex
