#include "worktable/txt_writer.h"

#include <cstring>
#include <vector>

#include "base/latin1.h"
#include "worktable/fixed_text.h"
#include "worktable/output_file.h"

namespace kex::worktable {
namespace {

char* putDigits(char* p, int v, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return p + digits;
}

// The YYYYMMDD text of the last date written per column: dates of a
// business table repeat, and a day's civil fields cost more than a copy.
struct DateCache {
  std::int32_t serial = 0;
  char text[8] = {};
  bool valid = false;
};

// One cell at p (the buffer has room for the widest cell); returns the end.
char* putCell(char* p, const Column& c, std::size_t row, DateCache& cache) {
  switch (c.kind()) {
    case CellKind::kText: {
      const std::string_view s = c.text(row);
      const std::size_t n = trimmedLength(s.data(), s.size());
      *p++ = '"';
      if (n > 0) std::memcpy(p, s.data(), n);
      p += n;
      *p++ = '"';
      return p;
    }
    case CellKind::kNumber:
      return p + formatFixed(c.number(row), c.decimals(), p);
    case CellKind::kDate: {
      if (c.dateEmpty(row)) return p;
      const std::int32_t serial = c.dateSerial(row);
      if (!cache.valid || cache.serial != serial) {
        const CivilDate d = c.date(row).civil();
        char* q = putDigits(cache.text, d.year, 4);
        q = putDigits(q, d.month, 2);
        putDigits(q, d.day, 2);
        cache.serial = serial;
        cache.valid = true;
      }
      std::memcpy(p, cache.text, 8);
      return p + 8;
    }
    case CellKind::kLogical:
      *p++ = c.logical(row) ? 'T' : 'F';
      return p;
    case CellKind::kDateTime:
    case CellKind::kMemo:
      break;  // handled by the caller
  }
  return p;
}

}  // namespace

void writeDelimitedText(const ExportView& view, const std::filesystem::path& file, char separator) {
  OutputFile out(file);
  const auto& columns = view.columns();
  std::vector<DateCache> dates(columns.size());
  bool has_memo = false;
  std::size_t widest = 2;  // CR LF
  for (const auto& ec : columns) {
    has_memo = has_memo || ec.column->kind() == CellKind::kMemo ||
               ec.column->kind() == CellKind::kDateTime;
    widest += static_cast<std::size_t>(ec.column->width()) + 48;
  }
  view.forEachRow([&](std::size_t row) {
    if (has_memo) {
      // Variable-width cells: build the line first.
      std::string line;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) line.push_back(separator);
        const Column& c = *columns[i].column;
        if (c.kind() == CellKind::kMemo) {
          line.append("\"").append(c.text(row)).append("\"");
        } else if (c.kind() == CellKind::kDateTime) {
          line.append(plainText(c, row));
        } else {
          char buf[300];
          line.append(buf, static_cast<std::size_t>(putCell(buf, c, row, dates[i]) - buf));
        }
      }
      line.append("\r\n");
      out.write(line);
      return;
    }
    char* start = out.reserve(widest);
    char* p = start;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i) *p++ = separator;
      p = putCell(p, *columns[i].column, row, dates[i]);
    }
    *p++ = '\r';
    *p++ = '\n';
    // Give back the unused part of the reservation.
    out.unreserve(widest - static_cast<std::size_t>(p - start));
  });
  out.commit();
}

}  // namespace kex::worktable
