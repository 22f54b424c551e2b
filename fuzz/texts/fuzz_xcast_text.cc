// Any text cast to every kind: the number, date and date-time readers must
// give a defined value for whatever they are handed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "values/value_functions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const kex::Value v(text);
  for (const char* letter : {"C", "N", "D", "T", "L", "O", "X"}) {
    const kex::Value out = kex::xcast(v, letter);
    const int year = out.date().year();
    if (out.kind() == 'D' && year >= 1940 && year <= 2039) {
      // A date of the two-digit year window reads back from its text.
      const kex::Value again = kex::xcast(kex::xcast(out, "C"), "D");
      if (!(again == out)) __builtin_trap();
    }
  }
  (void)kex::leadingNumber(text);
  (void)kex::dateTimeFromText(text);
  return 0;
}
