// Field descriptors of a table: what a DBF header holds per column, and what
// the work table declares per column.
//
//   using kex::table::Field;
//   std::vector<Field> fields = {{"CDOCUNRO", 'N', 7, 0}, {"DES_PROD", 'C', 30, 0},
//                                {"FECHA", 'D', 8, 0}, {"ACTIVO", 'L', 1, 0}};
//   kex::table::validateFields(fields);          // throws kex::Error(kArgument)
//   auto i = kex::table::findField(fields, "des_prod");  // 1, case ignored
//
// Type letters (dBASE III / FoxPro):
//   C text (Latin-1 bytes, blank-padded, width 1..254)   N, F fixed-point number as text
//   D date (8 bytes YYYYMMDD, blanks = empty)            L logical (T/F, blank = unknown)
//   I 32-bit integer    Y currency (64-bit, 4 implied decimals)
//   T date-time (two 32-bit words: Julian day, milliseconds)   B double
//   M memo (text kept in a .dbt/.fpt file beside the table)
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kex::table {

struct Field {
  std::string name;  // at most 10 characters in a DBF file
  char type = 'C';   // one of the letters above, upper case
  int width = 1;     // bytes in the record
  int decimals = 0;  // digits after the point (N and F)

  friend bool operator==(const Field&, const Field&) = default;
};

// Longest field name a DBF header holds.
inline constexpr std::size_t kMaxFieldName = 10;

// The position of the field of that name, compared without regard to case
// (trailing blanks of `name` ignored), or none.
std::optional<std::size_t> findField(const std::vector<Field>& fields, std::string_view name);

// Checks what a DBF file can store and our writer writes: a name of 1 to 10
// letters, digits or '_' that starts with a letter, no two names alike
// (case ignored), a type we write, and a width and decimals that fit the
// type (checkWidthAndDecimals). Throws kex::Error(kArgument) naming the
// field otherwise.
void validateFields(std::vector<Field>& fields);

struct FieldType;
// The width and decimals rules of the table of field types (field_type.h):
// C 1..254; N/F 1..20 with decimals 0..15 and, when decimals > 0, at most
// width - 2; D 8; L 1; I 4; Y 8 with 4 decimals; T 8; B 8 with decimals
// 0..18. A fixed width given as 0 is set to the type's width. Throws
// kex::Error(kArgument) naming the field.
void checkWidthAndDecimals(Field& field, const FieldType& type);

// A valid DBF field name for a column's name, distinct (case ignored) from
// the names of `taken`: accented letters to their base letters (año ->
// ANO), upper case, every character but letters, digits and '_' to '_'
// (x-y -> X_Y), an X in front of a name that does not start with a letter
// (1col -> X1COL, _x -> X_X), cut to 10 characters, and a number at the end
// when that name is taken already.
std::string dbfFieldName(std::string_view column_name, const std::vector<Field>& taken);

// The kind of value a field reads as (a Value kind letter, from the table
// of field types): C for C, M, G and a memo-style B (width 10); N for N, F,
// I, Y and B; D, T and L for themselves; 0 for any other type.
char valueKind(const Field& field);

// True for a field whose text lives in the memo file beside the table (M,
// G, and B of width 10).
bool isMemoField(const Field& field);

// Bytes of one record: the deleted flag plus the widths.
std::size_t recordLength(const std::vector<Field>& fields);

}  // namespace kex::table
