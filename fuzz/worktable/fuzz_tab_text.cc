// Tab-delimited text as fromexcel reads it: any bytes split into records
// and fields, each field given a value, within the limits asked for.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "worktable/tab_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto records = kex::worktable::readTabRecords(bytes, 1000, 16);
  if (records.size() > 1000) __builtin_trap();
  for (const auto& record : records) {
    if (record.empty() || record.size() > 16) __builtin_trap();
    for (const auto& field : record) {
      // Records do not span lines, and a TAB inside a field only in quotes.
      if (field.text.find_first_of("\r\n") != std::string::npos) __builtin_trap();
      if (!field.quoted && field.text.find('\t') != std::string::npos) __builtin_trap();
      const kex::Value v = kex::worktable::tabFieldValue(field);
      if (v.isNumber() && !std::isfinite(v.number())) __builtin_trap();
      if (field.quoted && !v.isText()) __builtin_trap();
    }
  }
  return 0;
}
