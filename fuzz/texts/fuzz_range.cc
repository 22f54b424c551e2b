// The range parser over any text, of kind N or C, and membership tests.
#include <cstdlib>

#include "scanner_fuzz_input.h"
#include "texts/kex_range.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kex::fuzz::ScannerInput in(data, size);
  const std::uint8_t flags = in.byte();
  const kex::Value probe(static_cast<double>(in.number()));
  const std::string_view text = in.rest();
  kex::util::KexRange r(kex::Value("P"), kex::Value((flags & 1) ? "C" : "N"), kex::Value(text));
  if (r.isValid() != (r.tope() != kex::util::KexRange::kInvalid)) std::abort();
  if (r.tope() > static_cast<long>(text.size())) std::abort();
  (void)r.isElement(probe);
  (void)r.isElement(kex::Value(std::string(text.substr(0, 3))));
  return 0;
}
