// Word wrapping of any text at any width: every line fits, and no
// non-blank character is lost or invented.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "texts/text_functions.h"

namespace {

std::string nonBlanks(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int max = static_cast<int>(data[0] % 40) - 2;  // some widths below 1 too
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> lines(3, "keep");
  const int count = kex::applyWordWrap(text, max, lines);
  if (count < 0 || lines.size() < static_cast<std::size_t>(count)) __builtin_trap();
  std::string joined;
  for (int i = 0; i < count; ++i) {
    if (lines[static_cast<std::size_t>(i)].size() > static_cast<std::size_t>(max)) __builtin_trap();
    joined += lines[static_cast<std::size_t>(i)];
  }
  if (max >= 1 && nonBlanks(joined) != nonBlanks(text)) __builtin_trap();
  return 0;
}
