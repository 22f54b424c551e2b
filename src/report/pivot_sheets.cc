#include "report/pivot_sheets.h"

#include <memory>

#include "base/latin1.h"
#include "report/pivot_cache.h"
#include "report/pivot_cache_parts.h"
#include "report/pivot_table.h"
#include "report/pivot_table_part.h"
#include "runtime/status_line.h"

namespace kex::report {

using namespace kex::literals;

namespace {

bool given(const std::string& s) { return !trim(s).empty(); }

CellStyle font(double size, bool bold, bool italic) {
  CellStyle s;
  s.font.size = size;
  s.font.bold = bold;
  s.font.italic = italic;
  return s;
}

}  // namespace

RowsAbove rowsAbove(const worktable::Descriptions& d, const std::string& name, int h) {
  // r counts as the rows are inserted at it; the table, which starts in
  // row 1, moves down by one for each inserted row.
  RowsAbove a;
  int r = 0;
  auto insert = [&] { ++a.inserted; };
  auto line = [&](int row, int column, std::string text, CellStyle style) {
    a.lines.push_back({row, column, std::move(text), std::move(style)});
  };
  if (given(d.micab)) {
    ++r, insert();
    line(r, h, d.micab, font(10, false, false));
    ++r, insert();
  }
  if (given(d.mitit)) {
    ++r, insert();
    line(r, h, d.mitit, font(11, true, false));
    ++r, insert();
  }
  if (given(name)) {
    // With a title the name goes on the blank row below it.
    if (!given(d.mitit)) ++r, insert();
    line(r, h, name, font(10, true, true));
    ++r, insert();
  }
  if (given(d.mitxt)) {
    ++r, insert();
    for (const std::string& l : commentLines(d.mitxt)) {
      if (!l.empty()) line(r, h, l, font(9, false, false));
      ++r, insert();
    }
  }
  if (given(d.mitxtcell)) {
    // Only the first line: rows up to its row are inserted when it lies
    // below the rows used so far.
    const std::vector<std::string> lines = commentLines(d.mitxtcell);
    if (d.mirow > r) {
      a.inserted += d.mirow - r;
      r = d.mirow + 1;
    }
    if (!lines.front().empty()) line(d.mirow, d.micol, lines.front(), font(9, true, false));
  }
  if (r > 0) a.group_last = r - 1;
  return a;
}

void createPivotTables(Workbook& book, const ReportSource& source, const ReportLayout& report,
                       const worktable::Descriptions* descriptions,
                       const std::vector<PivotDeclaration>& declarations) {
  static const worktable::Descriptions kNone;
  const worktable::Descriptions& d = descriptions ? *descriptions : kNone;
  std::vector<std::unique_ptr<PivotTable>> tables;
  std::vector<bool> listed(source.columns().size(), false);
  for (const PivotDeclaration& p : declarations) {
    tables.push_back(std::make_unique<PivotTable>(p, source.columns()));
    tables.back()->markListed(listed);
  }
  // One cache over "rango_tabla", shared by every table.
  PivotCache cache(source, listed);
  for (auto& t : tables) t->bind(cache.fields());
  PartStream records(book.spoolPath("pivotCacheRecords"));
  CacheRecordsWriter records_writer(records);
  cache.build([&](const std::vector<SourceCell>& cells, const std::vector<std::uint32_t>& items) {
    records_writer.write(cache.fields(), cells, items);
    for (auto& t : tables) t->add(cells, items);
  });
  records_writer.finish(cache.recordCount());
  PartStream definition;
  definition.raw(pivotCacheDefinitionXml(cache, "rango_tabla", "rId1"));
  const int cache_id = book.addPivotCache(std::move(definition), std::move(records));
  (void)report;

  const int n_tables = static_cast<int>(tables.size());
  for (int i = n_tables - 1; i >= 0; --i) {
    PivotTable& t = *tables[static_cast<std::size_t>(i)];
    const PivotDeclaration& p = t.declaration();
    showStatus(Value(std::string("Creando tabla dinámica "_l1) + std::to_string(n_tables - i) +
                     "/" + std::to_string(n_tables)));
    // A new sheet before the active one becomes the active sheet.
    const int sheet_id = book.addSheet(book.sheetPlace(book.activeSheet()));
    book.setActiveSheet(sheet_id);
    if (given(p.name)) book.renameSheet(sheet_id, p.name);
    WorksheetPart& sheet = book.sheet(sheet_id);
    t.arrange();

    const RowsAbove above = rowsAbove(d, p.name, p.header_column);
    const PivotPlacement at = t.render(book, sheet, above.inserted + 1);
    for (const RowsAbove::Line& l : above.lines) {
      // A cell of the pivot table itself refuses other values.
      const bool in_table =
          l.row >= at.page_top && l.row <= at.last_row && l.column >= 1 && l.column <= at.last_col;
      if (l.row >= 1 && l.column >= 1 && !in_table) {
        sheet.putText(l.row, l.column, l.text, book.style(l.style));
      }
    }
    if (above.group_last > 0) sheet.groupRows(1, above.group_last);

    // Widths: from autofit rows above the data when the header is that
    // deep, else over the whole table without its page fields.
    const int autofit = p.autofit_rows;
    if (at.first_data_row - at.label_row > autofit) {
      sheet.fitColumns({at.first_data_row - autofit, 1, at.last_row, at.last_col});
    } else {
      sheet.fitColumns({at.top, 1, at.last_row, at.last_col});
    }
    for (int c : t.hiddenColumns()) sheet.hideColumn(c);
    std::string freeze = std::string(trim(p.freeze));
    if (freeze.empty()) freeze = t.rowFieldCount() <= 3 ? "S" : "N";
    if (upper(freeze) == "S") {
      sheet.freezePanes(at.first_data_row, at.first_data_col);
    } else {
      sheet.selectCell(1, 1);
    }
    PartStream xml;
    xml.raw(pivotTableDefinitionXml(t, cache_id, at, book.styles()));
    book.addPivotTable(sheet_id, std::move(xml), cache_id);
  }
}

}  // namespace kex::report
