// The settings file reader on arbitrary content: every setting it stores has
// a valid key and an upper-cased value no longer than a piece.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/latin1.h"
#include "base/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  kex::clearLocals();
  kex::loadLocalsText(content);

  // Each piece on its own as well: what parses must be a valid setting.
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t end = content.find('\n', pos);
    if (end == std::string_view::npos) end = content.size();
    const std::string_view line = content.substr(pos, std::min(end - pos, kex::kSettingsPiece));
    if (const auto entry = kex::parseSettingsLine(line)) {
      if (!kex::isSettingsKey(entry->first)) std::abort();
      if (entry->first.size() + entry->second.size() >= line.size()) std::abort();
      kex::setLocals(entry->first, kex::Value(entry->second));
      if (kex::getLocals(entry->first).text() != kex::upper(entry->second)) std::abort();
    }
    pos = end + 1;
  }
  return 0;
}
