#include "table/dbf_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "base/error.h"
#include "platform/file_io.h"
#include "table/dbf_format.h"
#include "table/table_messages.h"

namespace kex::table {

void writeDbf(const std::filesystem::path& path, std::vector<Field> fields, RowSource& rows,
              const std::vector<std::size_t>& columns) {
  validateFields(fields);
  if (fields.empty()) throw Error(ErrorKind::kArgument, msg::needsAField());
  if (!columns.empty() && columns.size() != fields.size()) {
    throw Error(ErrorKind::kArgument, msg::oneSourcePerField());
  }
  const std::size_t count = rows.rowCount();
  if (count > 0xFFFFFFFFu) {
    throw Error(ErrorKind::kFormatLimit, msg::tooManyRecords());
  }
  dbf::Layout layout = dbf::layoutFor(fields);
  layout.record_count = static_cast<std::uint32_t>(count);
  platform::ensureNotInUse(path);
  platform::TempFile temp(path);

  // Records are built in a buffer of about 1 MB that is written and reused:
  // it stays in the processor's cache, and no page of a whole-file buffer
  // has to be faulted in.
  const std::size_t reclen = layout.record_length;
  const std::size_t per_chunk = std::max<std::size_t>(1, (std::size_t{1} << 20) / reclen);
  std::string head;
  dbf::appendHeader(layout, head);
  // Not a std::string: growing one fills it with zeros first.
  const std::size_t capacity = head.size() + per_chunk * reclen + 1;
  const std::unique_ptr<char[]> buf(new char[capacity]);
  std::memcpy(buf.get(), head.data(), head.size());
  std::size_t used = head.size();
  const std::size_t nf = fields.size();
  std::vector<std::size_t> source(nf);
  for (std::size_t f = 0; f < nf; ++f) source[f] = columns.empty() ? f : columns[f];
  for (std::size_t first = 0; first < count; first += per_chunk) {
    const std::size_t n = std::min(per_chunk, count - first);
    for (std::size_t r = first; r < first + n; ++r, used += reclen) {
      const RowAccessor& row = rows.row(r);
      char* rec = buf.get() + used;
      try {
        dbf::encodeRecord(layout, source, row, rec);
      } catch (const Error& e) {
        throw Error(e.kind(), std::string(e.what()) + msg::atRow(r + 1));
      }
    }
    if (first + n == count) break;
    temp.write(std::string_view(buf.get(), used));
    used = 0;
  }
  buf[used++] = dbf::kEndOfFile;
  temp.write(std::string_view(buf.get(), used));
  temp.commit();
}

}  // namespace kex::table
