// getValue over any text: the result is a piece of it.
#include <cstdlib>

#include "scanner_fuzz_input.h"
#include "texts/xml_scanners.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kex::fuzz::ScannerInput in(data, size);
  const std::string_view text = in.rest();
  kex::fuzz::requirePieceOf(kex::util::getValue(text), text);
  return 0;
}
