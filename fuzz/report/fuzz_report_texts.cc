// Any Latin-1 text written into a workbook part: the escaped form holds no
// character XML 1.0 refuses and no bare markup, and reading it back (the
// entities, the _xHHHH_ escapes of ST_Xstring, UTF-8) gives the text again.
// The same text split into comment lines and offered as a sheet name and a
// shared string must not fail either.
#include <cstddef>
#include <cstdint>
#include <string>

#include "report/part_stream.h"
#include "report/report_sheet.h"
#include "report/shared_strings.h"
#include "report/workbook_part.h"

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string readBack(const std::string& xml) {
  std::string out;
  for (std::size_t i = 0; i < xml.size();) {
    const auto c = static_cast<unsigned char>(xml[i]);
    if (c == '&') {
      for (const auto& [entity, ch] : {std::pair{"&amp;", '&'}, std::pair{"&lt;", '<'},
                                       std::pair{"&gt;", '>'}, std::pair{"&quot;", '"'}}) {
        if (xml.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
          out.push_back(ch);
          i += std::char_traits<char>::length(entity);
          goto next;
        }
      }
      __builtin_trap();  // a bare ampersand
    }
    if (c == '_' && i + 6 < xml.size() && xml[i + 1] == 'x' && xml[i + 6] == '_' &&
        hex(xml[i + 2]) >= 0 && hex(xml[i + 3]) >= 0 && hex(xml[i + 4]) >= 0 &&
        hex(xml[i + 5]) >= 0) {
      out.push_back(static_cast<char>(hex(xml[i + 4]) * 16 + hex(xml[i + 5])));
      i += 7;
      continue;
    }
    if (c >= 0xC0) {
      if (i + 1 >= xml.size()) __builtin_trap();
      out.push_back(static_cast<char>(((c & 0x1F) << 6) | (xml[i + 1] & 0x3F)));
      i += 2;
      continue;
    }
    if (c == '<' || c == '>' || c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
      __builtin_trap();  // markup or a character XML 1.0 refuses
    }
    out.push_back(static_cast<char>(c));
    ++i;
  next:;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string xml;
  kex::report::appendEscaped(xml, text);
  if (readBack(xml) != text) __builtin_trap();
  const auto lines = kex::report::commentLines(text);
  if (lines.empty()) __builtin_trap();
  kex::report::SharedStrings strings;
  const auto first = strings.add(text);
  if (strings.add(text) != first || strings.at(first) != text) __builtin_trap();
  (void)kex::report::validSheetName(text);
  return 0;
}
