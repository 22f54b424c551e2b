// File-name patterns and command lines of any text: a name matches itself
// (without wildcards) and "*", and a command line splits without a fault,
// its words free of the blanks outside quotes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/commands.h"
#include "files/dir_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = text.find('\0');
  const std::string name = text.substr(0, cut);
  const std::string pattern = cut == std::string::npos ? "" : text.substr(cut + 1);
  if (!kex::util::matchesPattern(name, "*")) __builtin_trap();
  if (name.find_first_of("*?") == std::string::npos && !kex::util::matchesPattern(name, name))
    __builtin_trap();
  (void)kex::util::matchesPattern(name, pattern);
  if (const auto words = kex::util::splitCommandLine(text)) {
    if (text.find_first_of("\"'") == std::string::npos) {
      for (const auto& w : *words) {
        if (w.empty() || w.find_first_of(" \t") != std::string::npos) __builtin_trap();
      }
    }
  }
  return 0;
}
