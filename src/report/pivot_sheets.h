// createPivotTables: one sheet per declared pivot table, before the report
// sheet and in declaration order, each built from the one pivot cache over
// "rango_tabla", with the report's header, title, the table's name, the
// comment and the cell comment in the rows above it (an outline group the
// user can collapse), frozen panes at its first data cell when it has three
// row fields or fewer (unless declared), fitted widths, the label row's
// colours and its hidden fields' columns.
//
// The status line shows "Creando tabla dinámica n/N" for each, n counting
// from the last declared (built first) to the first.
#pragma once

#include <vector>

#include "report/pivot_declarations.h"
#include "report/report_sheet.h"
#include "report/report_source.h"
#include "report/workbook_part.h"
#include "worktable/descriptions.h"

namespace kex::report {

// The rows a pivot sheet puts above its table: what goes where and how
// many rows are inserted (the table's first row is inserted + 1).
struct RowsAbove {
  struct Line {
    int row, column;
    std::string text;
    CellStyle style;
  };
  std::vector<Line> lines;
  int inserted = 0;
  int group_last = 0;  // rows 1 to group_last form an outline group (0: none)
};
RowsAbove rowsAbove(const worktable::Descriptions& d, const std::string& name, int header_column);

void createPivotTables(Workbook& book, const ReportSource& source, const ReportLayout& report,
                       const worktable::Descriptions* descriptions,
                       const std::vector<PivotDeclaration>& declarations);

}  // namespace kex::report
