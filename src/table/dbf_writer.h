// Writing a whole DBF table in one pass, for exports.
//
//   struct Rows final : kex::table::RowSource { ... };   // the table's rows
//   kex::table::writeDbf("malos.dbf", fields, rows);     // all columns, in order
//   kex::table::writeDbf("parte.dbf", {fields[3], fields[0]}, rows, {3, 0});
//
// The records are built in a buffer of about 1 MB and written, chunk after
// chunk, to a temporary file in the destination folder, which is flushed to
// disk and then renamed over the old file: a failure (a full disk, a value
// that does not fit) leaves the old file as it was, and so does a crash
// before the rename. The flush costs about as much as the write itself on a
// large table (see bench/table). The layout is DbfFile's (version 0x03, or 0x30 with I, Y, T or B
// fields; code page mark 0x02, texts in IBM 850; EOF byte 0x1A).
// Values: C texts are cut or blank-padded; N and F numbers are rounded to
// the decimals and right-aligned; a number that does not fit its width
// throws kex::Error(kArgument) naming the field and the row, writing
// nothing. A target that another process holds open throws kFileInUse.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "table/field.h"
#include "table/row.h"

namespace kex::table {

// columns[k] is the accessor column written as field k; empty means field k
// comes from column k. `fields` is checked with validateFields().
void writeDbf(const std::filesystem::path& path, std::vector<Field> fields, RowSource& rows,
              const std::vector<std::size_t>& columns = {});

}  // namespace kex::table
