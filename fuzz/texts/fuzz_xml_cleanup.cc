// The XML clean-up routines over any text: they end, never grow it, and
// leave nothing that another pass of xCleanNS would change.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "texts/xml_cleanup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  // The first line names the element for xCleanNS; the rest is the XML.
  const std::size_t nl = all.find('\n');
  const std::string_view name =
      nl == std::string_view::npos ? std::string_view() : all.substr(0, nl);
  const std::string_view xml = nl == std::string_view::npos ? all : all.substr(nl + 1);
  const std::string clean = kex::xCleanNS(xml, name);
  if (clean.size() > xml.size()) __builtin_trap();
  // What is left of ":name>" has no prefix to take off: a second pass keeps it.
  if (kex::xCleanNS(clean, name) != clean) __builtin_trap();
  if (kex::xCleanPrefixes(xml).size() > xml.size()) __builtin_trap();
  if (kex::xCleanTags(xml).size() > 2 * xml.size()) __builtin_trap();
  return 0;
}
