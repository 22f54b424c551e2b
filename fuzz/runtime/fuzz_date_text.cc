// Date from text on arbitrary order codes and texts: a date it gives is a
// real date, and writing it back in the order read gives the same date.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/date_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('|');
  const std::string_view code = cut == std::string_view::npos ? "DMY" : input.substr(0, cut);
  const std::string_view text = cut == std::string_view::npos ? input : input.substr(cut + 1);
  const kex::Date date = kex::dateFromText(code, text);
  if (date.empty()) return 0;
  if (kex::Date::fromCivil(date.year(), date.month(), date.day()) != date) std::abort();
  for (const auto& [order, format] : {std::pair{"DMY4", 4}, {"MDY4", 3}, {"YMD4", 0}}) {
    if (kex::dateFromText(order, kex::dateToText(date, format)) != date) std::abort();
  }
  return 0;
}
