// Any text as a condition or key over a fixed schema: it compiles or gives
// kex::Error, and what compiles evaluates without a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "table/expression.h"

namespace {

using namespace kex;
using namespace kex::table;

// Compiles the input against these six columns and, on success, evaluates it and appends its key
// on one constant row; test() runs only for a logical result. Keep the column order: Row::number()
// picks its value by position.
const std::vector<Field> kSchema = {{"NOMBRE", 'C', 10, 0}, {"SALDO", 'N', 10, 2},
                                    {"FECHA", 'D', 8, 0},   {"ACTIVO", 'L', 1, 0},
                                    {"HORA", 'T', 8, 0},    {"CANT", 'I', 4, 0}};

class Row final : public RowAccessor {
 public:
  // Ten bytes, the width of NOMBRE: five letters, with E9 as one Latin-1 byte, then five blanks.
  std::string_view text(std::size_t) const override { return "P\xE9REZ     "; }
  // SALDO, at index 1, gives a negative fraction; CANT, at index 5, gives 3.
  double number(std::size_t c) const override { return c == 1 ? -12.5 : 3; }
  Date date(std::size_t) const override { return Date::fromCivil(2025, 7, 1); }
  bool logical(std::size_t) const override { return true; }
  DateTime dateTime(std::size_t) const override {
    return DateTime(Date::fromCivil(2025, 7, 1), 1, 2, 3);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const Expression e = Expression::compile(text, kSchema);
    const Row row;
    (void)e.evaluate(row);
    std::string key;
    e.appendKey(row, key);
    if (e.type() == 'L') (void)e.test(row);
  } catch (const kex::Error&) {
  }
  return 0;
}
