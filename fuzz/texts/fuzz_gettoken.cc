// gettoken over any text, name and occurrence: the result is a piece of the text, empty or from the
// name's start tag through its end tag.
#include <cstdlib>

#include "scanner_fuzz_input.h"
#include "texts/xml_scanners.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kex::fuzz::ScannerInput in(data, size);
  const long n = in.number();
  const std::string_view name = in.text();
  const std::string_view text = in.rest();
  const std::string r = kex::util::gettoken(text, name, n);
  kex::fuzz::requirePieceOf(r, text);
  if (!r.empty() &&
      (r.rfind("<" + std::string(name), 0) != 0 || !r.ends_with("</" + std::string(name) + ">")))
    std::abort();
  return 0;
}
