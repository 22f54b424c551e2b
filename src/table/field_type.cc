#include "table/field_type.h"

#include <iterator>

namespace kex::table {
namespace {

// Letter, fixed width, widest width, decimals, reads as, memo, FoxPro only,
// written, work-table column, widths a stored table may give (dBASE III,
// FoxPro and Visual FoxPro).
constexpr FieldType kTypes[] = {
    {'C', 0, 254, Decimals::kNone, 'C', false, false, true, true, 0, 0},
    {'N', 0, 20, Decimals::kFixedPoint, 'N', false, false, true, true, 0, 0},
    {'F', 0, 20, Decimals::kFixedPoint, 'N', false, false, true, true, 0, 0},
    {'D', 8, 8, Decimals::kNone, 'D', false, false, true, true, 8, 8},
    {'L', 1, 1, Decimals::kNone, 'L', false, false, true, true, 1, 1},
    {'I', 4, 4, Decimals::kNone, 'N', false, true, true, true, 4, 4},
    {'Y', 8, 8, Decimals::kFour, 'N', false, true, true, true, 8, 8},
    {'T', 8, 8, Decimals::kNone, 'T', false, true, true, true, 8, 8},
    {'B', 8, 8, Decimals::kBinary, 'N', false, true, true, true, 8, 10},
    {'M', 4, 4, Decimals::kNone, 'C', true, false, false, true, 4, 10},
    {'G', 4, 4, Decimals::kNone, 'C', true, false, false, false, 4, 10},
};

}  // namespace

const FieldType* fieldType(char letter) {
  for (const FieldType& t : kTypes) {
    if (t.letter == letter) return &t;
  }
  return nullptr;
}

bool readableWidth(const FieldType& type, int width) {
  if (type.read_width_a == 0) return width >= 1 && width <= 255;
  return width == type.read_width_a || width == type.read_width_b;
}

}  // namespace kex::table
