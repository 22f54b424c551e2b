// The program's settings file (korvane.conf) on arbitrary content: every key
// of a key=value line is found again without regard to case, and a value
// keeps edge blanks only when the file quotes something.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/config.h"
#include "base/latin1.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  kex::Config config;
  config.loadText(content, "fuzz.conf");
  const bool quotes = content.find('"') != std::string_view::npos;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t end = content.find('\n', pos);
    if (end == std::string_view::npos) end = content.size();
    const std::string_view line = content.substr(pos, end - pos);
    const std::size_t eq = line.find('=');
    const std::string_view key = eq == std::string_view::npos ? "" : line.substr(0, eq);
    if (key.find_first_not_of(" \t\r") != std::string_view::npos && key.find('#') == key.npos &&
        key.find('\0') == key.npos) {
      const auto value = config.get(kex::lower(key));
      if (!value) std::abort();
      const bool edge = !value->empty() &&
                        (std::string_view(" \t").find(value->front()) != std::string_view::npos ||
                         std::string_view(" \t").find(value->back()) != std::string_view::npos);
      if (edge && !quotes) std::abort();
    }
    pos = end + 1;
  }
  return 0;
}
