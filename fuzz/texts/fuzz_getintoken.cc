// getInToken over any text and key: the result is no longer than the text.
#include <cstdlib>

#include "scanner_fuzz_input.h"
#include "texts/xml_scanners.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kex::fuzz::ScannerInput in(data, size);
  const std::string_view key = in.text();
  const std::string_view text = in.rest();
  if (kex::util::getInToken(text, key).size() > text.size()) std::abort();
  return 0;
}
