// The field types of DBF tables and of the work table's columns, in one
// place: each type's letter, its width and decimals, what its value reads
// as, and whether its text lives in the memo file. The field checks
// (field.cc), the header and record layout (dbf_format.cc), the table file
// (dbf_file.cc) and the work table's columns take their rules from here, so
// that a new type or a changed rule is one line.
#pragma once

namespace kex::table {

enum class Decimals {
  kNone,        // always 0
  kFixedPoint,  // 0..15, and at most width - 2 when not 0 (N, F)
  kBinary,      // 0..18, only how the value is shown (B)
  kFour,        // 4 implied decimals (Y, currency)
};

struct FieldType {
  char letter;
  // Bytes in the record; 0 when the declaration gives the width.
  int fixed_width;
  // The widest declared width (types without a fixed width).
  int max_width;
  Decimals decimals;
  // The Value kind letter it reads as: C N D T L.
  char value_kind;
  // Its text is in the .dbt/.fpt file beside the table; the record holds
  // the block number.
  bool memo;
  // Only the Visual FoxPro layout (version 0x30) holds it.
  bool foxpro;
  // Our DBF writers write it (memo types are read only).
  bool written;
  // A work-table column may have it.
  bool column;
  // Widths a stored table may give it (0: any width from 1 to 255).
  int read_width_a;
  int read_width_b;
};

// The type of a letter (upper case), or null for an unknown one.
const FieldType* fieldType(char letter);

// A width a stored table may give the type.
bool readableWidth(const FieldType& type, int width);

}  // namespace kex::table
