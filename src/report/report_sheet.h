// The report sheet: the work table laid out with its header, title,
// comment lines, cell comment, black headings, rows, totals row of
// SUBTOTAL formulas and footer, frozen panes, the name "rango_tabla", an
// autofilter and fitted widths.
//
// Rows are counted as the report counts them: a row counter r from 0, each
// layout text taking its row and the blank row after it, the headings
// below them, then one row per table row in the table's current order.
// Steps the spreadsheet application would refuse (a cell outside the sheet,
// a sheet name it does not take) are skipped and the rest is built.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/report_source.h"
#include "report/workbook_part.h"
#include "worktable/descriptions.h"

namespace kex::report {

// Where the layout put things, for the pivot tables and the tests.
struct ReportLayout {
  int sheet_id = 0;
  int heading_row = 0;
  int first_data_row = 0;  // heading_row + 1
  int last_data_row = 0;   // the heading row itself when the table is empty
  int totals_row = 0;      // 0 without a totals row
  int footer_row = 0;
  int columns = 0;         // heading columns
  bool has_range = false;  // "rango_tabla" was defined (the table has rows)
};

// The lines of a comment: split at CR LF, CR and LF, each trimmed of
// blanks; empty lines stay.
std::vector<std::string> commentLines(std::string_view text);

// The totals formula of a column in A1 notation: SUBTOTAL(f, first:last)
// over the data rows of that column; f is 9 (sum) or 1 (average). It is
// the relative R1C1 formula "= subtotal(f, R[d1]C:R[d2]C)" of the totals
// row, written as the file format holds formulas.
std::string totalsFormula(char aggregate, int column, int first_row, int last_row);

// Builds the report sheet in the workbook; the sheet becomes its first one.
ReportLayout buildReportSheet(Workbook& book, const ReportSource& source,
                              const worktable::Descriptions* descriptions,
                              std::string_view sheet_name);

}  // namespace kex::report
