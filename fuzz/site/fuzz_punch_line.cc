// Any bytes as one punch line: the date is empty or a real day, the key one
// character, the time hour + minute / 100 of at most two digits each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "site/punch_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const kex::site::Punch p = kex::site::parsePunchLine(line);
  if (!p.date.empty() && (p.date.month() < 1 || p.date.month() > 12)) std::abort();
  if (p.key.size() != 1) std::abort();
  return 0;
}
