/*
 * Turns the cells of an export view into text, either as finished listing lines or as a browse
 * request that carries a callback for single cells. Both use the same cell formatter and first
 * collect the view's row numbers, which then translate a shown position into a table row. The
 * listing formats every cell twice, once to measure and once to write.
 */
#include "worktable/listing.h"

#include <memory>

#include "base/latin1.h"
#include "runtime/date_text.h"
#include "worktable/fixed_text.h"

namespace kex::worktable {

std::string shownText(const Column& c, std::size_t row) {
  switch (c.kind()) {
    case CellKind::kText:
    case CellKind::kMemo:
      return std::string(c.text(row));
    case CellKind::kNumber: {
      char buf[48];
      const std::size_t n = formatFixed(c.number(row), c.decimals(), buf);
      return padLeft(std::string_view(buf, n), static_cast<std::size_t>(c.width()));
    }
    case CellKind::kDate:
      return dateText(c.date(row));
    case CellKind::kDateTime:
      return c.dateTime(row).empty() ? std::string() : dateTimeText(c.dateTime(row));
    case CellKind::kLogical:
      return c.logical(row) ? "T" : "F";
  }
  return {};
}

std::vector<std::string> listingLines(const ExportView& view) {
  const auto& columns = view.columns();
  std::vector<std::size_t> rows;
  rows.reserve(view.rowCount());
  view.forEachRow([&](std::size_t r) { rows.push_back(r); });

  // Two passes, the widest cell of each column first, so that a long table
  // never holds all its cells as texts at once.
  std::vector<std::size_t> widths(columns.size());
  // Starting from the lengths of the names keeps a heading from being wider than its column, also
  // when the view has no rows.
  for (std::size_t i = 0; i < columns.size(); ++i) widths[i] = columns[i].column->name().size();
  for (std::size_t r : rows) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      widths[i] = std::max(widths[i], shownText(*columns[i].column, r).size());
    }
  }
  // `cell` gives the text of column i, so headings and rows share one layout. A number shown 8
  // wide under a 10-letter name gets two more blanks on the left.
  auto line = [&](auto cell) {
    std::string s;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i) s.push_back(' ');
      const std::string text = cell(i);
      const bool right = columns[i].column->kind() == CellKind::kNumber;
      s += right ? padLeft(text, widths[i]) : padRight(text, widths[i]);
    }
    return std::string(trimRight(s));
  };
  std::vector<std::string> lines;
  lines.reserve(rows.size() + 1);
  lines.push_back(line([&](std::size_t i) { return columns[i].column->name(); }));
  for (std::size_t r : rows) {
    lines.push_back(line([&](std::size_t i) { return shownText(*columns[i].column, r); }));
  }
  return lines;
}

ui::BrowseRequest browseRequest(const ExportView& view) {
  ui::BrowseRequest request;
  request.title = "Reporte";
  request.font = "Courier New";
  request.point_size = 9;
  auto rows = std::make_shared<std::vector<std::size_t>>();
  rows->reserve(view.rowCount());
  view.forEachRow([&](std::size_t r) { rows->push_back(r); });
  std::vector<const Column*> columns;
  for (const auto& c : view.columns()) {
    request.table.headings.push_back(c.column->name());
    columns.push_back(c.column);
  }
  request.table.row_count = rows->size();
  // The callback keeps the row list by shared pointer, so its copies share one list, but the
  // columns only as bare pointers: they must outlive the request. A cell is read when it is asked
  // for, not now.
  request.table.cell = [rows, columns](std::size_t row, std::size_t column) {
    return shownText(*columns[column], (*rows)[row]);
  };
  return request;
}

}  // namespace kex::worktable
