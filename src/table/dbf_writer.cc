#include "table/dbf_writer.h"

#include <string>

#include "base/error.h"
#include "table/dbf_format.h"
#include "table/file_io.h"

namespace kex::table {

void writeDbf(const std::filesystem::path& path, std::vector<Field> fields, RowSource& rows,
              const std::vector<std::size_t>& columns) {
  validateFields(fields);
  if (fields.empty()) throw Error(ErrorKind::kArgument, "Una tabla necesita al menos un campo");
  if (!columns.empty() && columns.size() != fields.size()) {
    throw Error(ErrorKind::kArgument, "writeDbf: una columna de origen por campo");
  }
  const std::size_t count = rows.rowCount();
  if (count > 0xFFFFFFFFu) {
    throw Error(ErrorKind::kFormatLimit, "DBF: a lo sumo 4294967295 registros");
  }
  dbf::Layout layout = dbf::layoutFor(fields);
  layout.record_count = static_cast<std::uint32_t>(count);
  ensureNotInUse(path);

  std::string out;
  out.reserve(layout.header_length + count * layout.record_length + 1);
  dbf::appendHeader(layout, out);
  std::size_t at = out.size();
  out.resize(at + count * layout.record_length);
  const std::size_t nf = fields.size();
  for (std::size_t r = 0; r < count; ++r) {
    const RowAccessor& row = rows.row(r);
    char* rec = out.data() + at;
    rec[0] = dbf::kValid;
    try {
      for (std::size_t f = 0; f < nf; ++f) {
        dbf::encodeFromRow(fields[f], row, columns.empty() ? f : columns[f], rec + layout.offsets[f]);
      }
    } catch (const Error& e) {
      throw Error(e.kind(), std::string(e.what()) + " (fila " + std::to_string(r + 1) + ")");
    }
    at += layout.record_length;
  }
  out.push_back(dbf::kEndOfFile);

  TempFile temp(path);
  temp.write(out);
  temp.commit();
}

}  // namespace kex::table
