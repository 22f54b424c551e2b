// The byte layout of DBF files (dBASE III / FoxPro): header, field
// descriptors and the encoding of each field type in a record. Used by
// DbfFile and writeDbf; little-endian throughout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/value.h"
#include "table/field.h"
#include "table/row.h"

namespace kex::table::dbf {

inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr std::size_t kBacklinkSize = 263;  // Visual FoxPro, after the descriptors
inline constexpr char kTerminator = 0x0D;
inline constexpr char kEndOfFile = 0x1A;
inline constexpr char kValid = ' ';
inline constexpr char kDeleted = '*';
inline constexpr std::uint8_t kCodePageAnsi = 0x03;
// The mark of the tables we write: IBM 850 holds every Latin-1 character,
// and it is what the plain open of LibreOffice assumes for any DBF, while
// dbfread, Gnumeric and SheetJS read the mark (with 0x03 and Latin-1 bytes
// LibreOffice shows "Ðand·" for "Ñandú"). dbffile ignores the mark and reads
// ISO-8859-1 whatever it says.
inline constexpr std::uint8_t kCodePageCp850 = 0x02;

// The character set of a table's texts, from the code page mark.
enum class Charset { kLatin1, kCp437, kCp850 };
Charset charsetOf(std::uint8_t code_page_mark);
// Latin-1 text to the table's bytes and back, in place (a character the
// code page lacks becomes '?').
void toLatin1(Charset cs, char* bytes, std::size_t n);
void fromLatin1(Charset cs, char* bytes, std::size_t n);

struct Layout {
  std::uint8_t version = 0x03;
  std::uint8_t code_page = kCodePageAnsi;
  std::uint32_t record_count = 0;
  std::size_t header_length = 0;
  std::size_t record_length = 1;
  std::vector<Field> fields;         // visible fields
  std::vector<std::size_t> offsets;  // per visible field, in the record (after the flag)
  bool has_memo = false;             // M, G or a memo-style B field
  // Visual FoxPro's hidden _NullFlags column (one bit per nullable field,
  // set for a null value), width 0 when there is none.
  std::size_t null_flags_offset = 0;
  std::size_t null_flags_width = 0;
  // Per visible field, its bit in _NullFlags, or -1 (not nullable); empty
  // when the table has no nullable field.
  std::vector<int> null_bits;
  Charset charset = Charset::kLatin1;
};

// The layout of a file's first bytes (at least the header); `file_size` is
// the whole file's size. Throws kex::Error(kIo) naming what is wrong, also
// when the file is too short for the records the header counts.
Layout parseHeader(std::string_view bytes, std::uint64_t file_size, const std::string& name);
// The layout of a new table (fields validated): version 0x03, or 0x30
// (Visual FoxPro, with its backlink area) when a field needs it or
// `foxpro` asks for it; code page mark 0x02, texts in IBM 850.
Layout layoutFor(const std::vector<Field>& fields, bool foxpro = false);
void appendHeader(const Layout& layout, std::string& out);
// The record count field of a header, for an in-place update.
void putRecordCount(std::uint32_t count, char* header);
// The date of last update (bytes 1-3: years since 1900, month, day).
void putUpdateDate(Date d, char* header);

// Decoding one field of a record (the field's bytes, `width` long).
std::string_view decodeText(const char* p, std::size_t width);
double decodeNumber(const char* p, std::size_t width);
Date decodeDate(const char* p);
bool decodeLogical(char c);
double decodeBinaryNumber(char type, const char* p, std::size_t width, int decimals);
DateTime decodeDateTime(const char* p);
// The memo block number of an M/G/B field, 0 when none.
std::uint32_t decodeMemoBlock(const char* p, std::size_t width);

// Encoding into a field's bytes. The Value forms take the suite's "left
// out" value (logical false, null, undefined) as the field's empty value
// and throw kex::Error(kArgument) for a value of another kind or one that
// does not fit.
void encodeValue(const Field& field, const Value& value, char* dst);
void encodeFromRow(const Field& field, const RowAccessor& row, std::size_t column, char* dst);
// One whole record (flag byte included) of the layout's fields, field k
// from column sources[k] of the row; texts in the layout's character set.
void encodeRecord(const Layout& layout, const std::vector<std::size_t>& sources,
                  const RowAccessor& row, char* record);
// Fixed-point text right-aligned in `width`, rounded half away from zero
// (2.5 gives 3, 0.125 with 2 decimals 0.13); false when it does not fit.
[[nodiscard]] bool formatNumber(double value, int width, int decimals, char* dst);
void encodeDate(Date d, char* dst);

// Julian day number of 0001-01-01 (proleptic Gregorian), for T fields.
inline constexpr std::int32_t kJulianDayOfSerial0 = 1721426;

}  // namespace kex::table::dbf
