// Any bytes as a key file and a structure file (split at the first NUL): the
// rows stay within their line limits and every line of the result is at most
// the line width.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "site/structure_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = all.find('\0');
  const std::string_view keys_text = all.substr(0, nul);
  const std::string_view rows_text = nul == std::string_view::npos ? "" : all.substr(nul + 1);
  using namespace kex::site;
  const auto key_lines = textLines(keys_text);
  for (const auto& l : key_lines)
    if (l.size() > kLineWidth) std::abort();
  const auto keys = parseKeyLines(key_lines);
  const auto rows = parseStructureLines(textLines(rows_text), keys);
  if (keys.size() > kMaxKeyLines || rows.size() > kMaxStructureLines) std::abort();
  return 0;
}
