// getNextToken over any text, fragment, occurrence and name.
#include <cstdlib>

#include "scanner_fuzz_input.h"
#include "texts/xml_scanners.h"

// Takes the occurrence, fragment and name from the input before the text, then requires the token
// found to be a piece of that text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kex::fuzz::ScannerInput in(data, size);
  const long n = in.number();
  const std::string_view fragment = in.text();
  const std::string_view name = in.text();
  const std::string_view text = in.rest();
  kex::fuzz::requirePieceOf(kex::util::getNextToken(text, fragment, n, name), text);
  return 0;
}
