// getOutToken over any text, fragment and count.
#include <cstdlib>

#include "scanner_fuzz_input.h"
#include "texts/xml_scanners.h"

// Reads count, then fragment, and leaves the remaining bytes as text; the result must be a piece
// of that text, whatever the count.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kex::fuzz::ScannerInput in(data, size);
  const long count = in.number();
  const std::string_view fragment = in.text();
  const std::string_view text = in.rest();
  kex::fuzz::requirePieceOf(kex::util::getOutToken(text, fragment, count), text);
  return 0;
}
