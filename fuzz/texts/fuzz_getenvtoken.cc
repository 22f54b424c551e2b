// getEnvToken over any text, fragment, name and level.
#include <cstdlib>

#include "scanner_fuzz_input.h"
#include "texts/xml_scanners.h"

// Cuts level, fragment and name off the input in that order, and the remainder is the text
// searched.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kex::fuzz::ScannerInput in(data, size);
  const long level = in.number();
  const std::string_view fragment = in.text();
  const std::string_view name = in.text();
  const std::string_view text = in.rest();
  const std::string r = kex::util::getEnvToken(text, fragment, name, level);
  kex::fuzz::requirePieceOf(r, text);
  // An empty result passes; with name "a", any other must end in "</a>".
  if (!r.empty() && !r.ends_with("</" + std::string(name) + ">")) std::abort();
  return 0;
}
