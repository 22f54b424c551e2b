// getDepth over any text and name: at least 1, at most one more than the bytes of the text.
#include <cstdlib>

#include "scanner_fuzz_input.h"
#include "texts/xml_scanners.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kex::fuzz::ScannerInput in(data, size);
  const std::string_view name = in.text();
  const std::string_view text = in.rest();
  const long d = kex::util::getDepth(text, name);
  if (d < 1 || d > static_cast<long>(text.size()) + 1) std::abort();
  return 0;
}
