// Any bytes as one line of the payroll-hours text file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "site/payroll_hours.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const kex::site::PayrollLine p = kex::site::parsePayrollLine(line);
  static_cast<void>(p);
  return 0;
}
