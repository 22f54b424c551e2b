// Splits a fuzzer's bytes into the arguments of one scanner call: small
// numbers from single bytes, texts each preceded by a length byte, and the
// last text taking what is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace kex::fuzz {

class ScannerInput {
 public:
  ScannerInput(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  // A number from -2 to 253 (so that 0 and negatives are tried too).
  long number() { return static_cast<long>(byte()) - 2; }
  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  std::string_view text() {
    const std::size_t n = std::min<std::size_t>(byte(), rest_.size());
    const std::string_view t = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return t;
  }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// A scanner's result must be a piece of its text.
inline void requirePieceOf(std::string_view result, std::string_view text) {
  if (!result.empty() && text.find(result) == std::string_view::npos) std::abort();
}

}  // namespace kex::fuzz
