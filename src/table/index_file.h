// An index kept on disk beside its table ("<table>.kix"), in a format of
// our own:
//
//   offset  size  content (integers little-endian)
//   0       8     "KEXINDX1"
//   8       4     flags: bit 0 set while a writer has the table open (the
//                 index on disk may be behind the table)
//   12      8     the table file's size when the index was written
//   20      8     its modification time then, nanoseconds since 1970
//   28      4     n, the number of rows
//   32      4     k, the length of the key expression
//   36      1     1 for a descending index
//   37      k     the key expression's text (Latin-1)
//   ...     4n    per row, in row order: its key's length
//   ...     4n    the row numbers in key order
//   ...           the keys of rows 0, 1, ... one after the other
//
// An index file that does not match its table (the flag set after a
// writer stopped half-way, another size or time, another row count) or
// cannot be read is stale and is rebuilt from the table when opened. A
// writer sets the flag on disk before its first change and writes the whole
// file anew (temporary file, flush, rename) when it closes, so that a crash
// at any moment leaves an index that is either right or known stale.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "table/dbf_file.h"
#include "table/index.h"

namespace kex::table {

class IndexedTable {
 public:
  // Opens the table and its index file for the key expression; the index
  // file is built when it is missing or stale. An existing index file of
  // another key is an error (kArgument).
  static IndexedTable open(const std::filesystem::path& table, const std::filesystem::path& index,
                           std::string_view key_expression, OpenMode mode = OpenMode::kShared);
  // Rebuilds the index file of a table from its rows.
  static void rebuild(const std::filesystem::path& table, const std::filesystem::path& index,
                      std::string_view key_expression);
  // The index file beside a table: the table's name with ".kix".
  static std::filesystem::path indexPathOf(const std::filesystem::path& table);

  IndexedTable(IndexedTable&&) noexcept = default;
  IndexedTable& operator=(IndexedTable&&) noexcept = default;
  // Writes the index back when it changed (errors are lost here: call
  // close() to see them).
  ~IndexedTable();

  DbfFile& table() { return table_; }
  const Index& index() const { return index_; }

  // Table changes that keep the index up to date.
  void append(const std::vector<Value>& values);
  void replace(std::size_t record, std::size_t field, const Value& value);
  void zap();

  // Writes the index file when it changed and closes the table.
  void close();

 private:
  IndexedTable(DbfFile table, Index index, std::filesystem::path file);
  void markChanging();

  DbfFile table_;
  Index index_;
  std::filesystem::path file_;
  bool changed_ = false;
};

}  // namespace kex::table
