// DBF table files (dBASE III and FoxPro), opened shared or exclusive with
// real file locks, read record by record, appended to, emptied and widened.
//
//   using namespace kex::table;
//   DbfFile t = DbfFile::create("reloj.dbf", {{"FECHA", 'D', 8, 0}, {"PERSONA", 'N', 6, 0},
//                                             {"NOMBRE", 'C', 30, 0}});
//   t.append({kex::Value(kex::Date::fromCivil(2025, 7, 1)), kex::Value(17), kex::Value("ANA")});
//   t.close();
//
//   DbfFile s = DbfFile::open("reloj.dbf", OpenMode::kShared);  // kFileInUse when another
//   std::vector<kex::Value> row;                                 // holds it exclusively
//   for (std::uint32_t i : s.select("persona = 17 .AND. nombre = \"AN\"")) {
//     s.read(i, row);   // C: Latin-1 text as stored (blank-padded); N, F, I, Y, B: double;
//   }                   // D: Date (blanks: the empty date); L: bool; T: DateTime; M: text
//
// Files read: version bytes 0x02, 0x03, 0x83, 0x8B, 0xF5, 0x30, 0x31, 0x32 and
// other dBASE/FoxPro variants with a consistent header; field types
// C N F D L I Y T B M G (G and binary memo blocks read as bytes; Visual
// FoxPro's hidden _NullFlags column is skipped: a null value reads as the
// bytes stored for it, and a value written clears the field's null bit).
// Memo fields are read from the .dbt (dBASE) or .fpt (FoxPro) file beside
// the table; a table with memo fields is read-only here. Texts of tables
// marked with IBM code page 437 (mark 0x01) or 850 (0x02) are turned into
// Latin-1 on reading and back on writing; other marks are taken as Windows
// ANSI / Latin-1 bytes (the bytes cp1252 leaves undefined are written as
// '?'). A file too short for the records its header counts is damaged
// (kIo), not read in part.
// Files written: version 0x03 (0x30 when a field is I, Y, T or B), code page
// mark 0x02 (texts stored as IBM 850, which holds every Latin-1 character;
// see dbf_format.h for why), header
// and records as the published layout, the end-of-file byte 0x1A after the
// last record.
//
// Locks (flock, which belongs to the open file: two opens conflict even
// inside one process): a shared open holds a shared lock that excludes
// exclusive openers; an exclusive open holds an exclusive lock that excludes
// everybody. A conflict throws kex::Error(ErrorKind::kFileInUse) at once; the
// program's error handler retries. Writing in shared mode (append, replace,
// deleted flag) takes a short record lock for the change (kRecordInUse when
// another writer holds it for long); an append first takes up the records
// other processes appended. Otherwise an open table shows the file as it was
// when opened until refresh(). zap() and addField() need an exclusive open.
// Other errors: a missing file kIo, no permission kAccessDenied, a damaged
// file or an unknown field type kIo naming it, a bad value or field kArgument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "table/expression.h"
#include "table/field.h"
#include "table/row.h"

namespace kex::table {

enum class OpenMode { kShared, kExclusive };

class DbfFile {
 public:
  static DbfFile open(const std::filesystem::path& path, OpenMode mode = OpenMode::kShared);
  // Creates an empty table (replacing a file of that name through a
  // temporary file and a rename) and opens it exclusively.
  static DbfFile create(const std::filesystem::path& path, std::vector<Field> fields);

  DbfFile();  // closed
  DbfFile(DbfFile&&) noexcept;
  DbfFile& operator=(DbfFile&&) noexcept;
  ~DbfFile();

  bool isOpen() const;
  const std::filesystem::path& path() const;
  OpenMode mode() const;
  // False for a table with memo fields or a file without write permission.
  bool writable() const;

  const std::vector<Field>& fields() const;
  std::optional<std::size_t> fieldIndex(std::string_view name) const;
  // Records in the file, deleted ones included.
  std::size_t recordCount() const;
  // Re-reads the record count and records that another process added.
  void refresh();

  bool isDeleted(std::size_t record) const;
  // The record's values, one per field (out is resized).
  void read(std::size_t record, std::vector<Value>& out) const;
  Value value(std::size_t record, std::size_t field) const;
  // The record for an expression or a copy; good until the next call.
  const RowAccessor& record(std::size_t record) const;
  // All records, deleted ones included (isDeleted tells them apart).
  RowSource& records();

  // Record numbers, in stored order, of the records that are not deleted and
  // satisfy the condition (an empty condition takes all of them).
  std::vector<std::uint32_t> select(const Expression& condition) const;
  std::vector<std::uint32_t> select(std::string_view condition) const;

  // Appends one record: values by field position; missing ones are empty.
  void append(const std::vector<Value>& values);
  // Appends one record per line of a fixed-width text file ("system data
  // format"): each field takes the next `width` characters of the line (C as
  // they are, N and F read as numbers, D as YYYYMMDD, L as T/Y); a short line
  // leaves the remaining fields empty. Lines end with LF or CR LF; a final
  // 0x1A is ignored. The bytes are taken as Latin-1. Returns the number of
  // records added; all of them are written at once.
  std::size_t appendFromText(const std::filesystem::path& text_file);
  // Overwrites the values of a record (missing ones are empty).
  void write(std::size_t record, const std::vector<Value>& values);
  void replace(std::size_t record, std::size_t field, const Value& value);
  void setDeleted(std::size_t record, bool deleted);
  // Removes every record for good (exclusive open).
  void zap();
  // Adds a field after the last one; existing records get its empty value.
  // Rewrites the file through a temporary file and a rename (exclusive open).
  void addField(Field field);

  void close();

 private:
  struct State;
  explicit DbfFile(std::unique_ptr<State> state);
  State& state() const;
  std::unique_ptr<State> state_;
};

}  // namespace kex::table
