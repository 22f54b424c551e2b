// Any number on any picture mask: the result always has the mask's length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "texts/number_functions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double)) return 0;
  double n;
  std::memcpy(&n, data, sizeof n);
  const std::string_view mask(reinterpret_cast<const char*>(data + sizeof n), size - sizeof n);
  if (kex::xtransform(n, mask).size() != mask.size() && !mask.empty()) __builtin_trap();
  (void)kex::strx(n, 10, static_cast<int>(data[0] % 20));
  return 0;
}
