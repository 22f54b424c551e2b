/*
 * Collects cell values in a sorted map and turns them into a one-sheet workbook for the
 * spreadsheet application. A process-wide optional holds the workbook: xcreate fills it, xshow
 * writes it to a draft file and hands that over, xquit empties it. xshow keeps the cells, so a
 * program can go on writing and show again.
 */
#include "report/cell_workbook.h"

#include "base/error.h"
#include "base/latin1.h"
#include "report/cell_reference.h"
#include "report/report_source.h"
#include "report/spreadsheet_app.h"
#include "report/workbook_part.h"
#include "runtime/failure_report.h"

namespace kex::report {

using namespace kex::literals;

// The workbook referred to is destroyed by xquit and by the next xcreate; don't keep the reference
// across them.
CellWorkbook& requireOleapp() {
  auto& app = CellWorkbook::oleapp();
  if (!app) {
    throw Error(ErrorKind::kArgument, "No existe la variable 'OLEAPP': falta llamar a xcreate");
  }
  return *app;
}

std::optional<CellWorkbook>& CellWorkbook::oleapp() {
  static std::optional<CellWorkbook> app;
  return app;
}

void CellWorkbook::set(long row, long column, const Value& value) {
  if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) {
    throw Error(ErrorKind::kArgument, "La celda " + std::to_string(row) + ", " +
                                          std::to_string(column) + " no existe en la hoja");
  }
  if (value.isObject() || value.isUndefined()) {
    throw Error(ErrorKind::kArgument, "Tipo de dato incorrecto");
  }
  // Leaves before the assignment, so a value already in the cell stays.
  if ((value.isDate() && value.date().empty()) ||
      (value.isDateTime() && value.dateTime().empty())) {
    return;  // an empty date writes nothing
  }
  // The range check above makes both casts lossless. A second value for the same cell replaces the
  // first.
  cells_[{static_cast<int>(row), static_cast<int>(column)}] = value;
}

void CellWorkbook::write(const std::filesystem::path& file) const {
  Workbook book(file.parent_path());
  const int id = book.addSheet();
  WorksheetPart& sheet = book.sheet(id);
  CellStyle date_style, time_style;
  date_style.number_format = "dd/mm/yyyy";
  time_style.number_format = "dd/mm/yyyy hh:mm:ss";
  const int date = book.style(date_style), date_time = book.style(time_style);
  // Rows count from 1, so 0 means that none is open. The map's order lets each row open once:
  // cells (1,1), (1,3) and (4,2) give rows 1 and 4, and nothing for 2 and 3.
  int open_row = 0;
  for (const auto& [at, v] : cells_) {
    if (at.first != open_row) {
      if (open_row) sheet.endRow();
      sheet.beginRow(open_row = at.first);
    }
    const int column = at.second;
    if (v.isText()) {
      sheet.text(column, v.text(), 0);
    } else if (v.isNumber()) {
      sheet.number(column, v.number(), 0);
    } else if (v.isDate()) {
      // Dates go out as serial numbers; only the style makes them show as dates.
      sheet.number(column, spreadsheetSerial(v.date()), date);
    } else if (v.isDateTime()) {
      sheet.number(column, spreadsheetSerial(v.dateTime()), date_time);
    } else if (v.isLogical()) {
      sheet.boolean(column, v.logical(), 0);
    } else {
      sheet.blank(column, 0);  // null
    }
  }
  if (open_row) sheet.endRow();
  book.save(file);
}

void xcreate() {
  if (!spreadsheetReachable()) {
    throw Error(ErrorKind::kOther, std::string("Imposible abrir aplicación Microsoft Excel"_l1));
  }
  // Replaces a workbook still in the handle, dropping its cells.
  CellWorkbook::oleapp().emplace();
}

std::filesystem::path xshow() {
  const CellWorkbook& app = requireOleapp();
  Result<WorkbookDraft> draft = newWorkbookDraft();
  if (!draft) throw Error(ErrorKind::kIo, draft.reason());
  app.write(draft->file());
  Result<std::filesystem::path> opened = handOver(std::move(*draft));
  if (!opened) {
    // Reports the actual status first, as the error thrown below carries only a fixed text.
    reportFailure(opened.status());
    throw Error(ErrorKind::kOther, std::string("Imposible abrir aplicación Microsoft Excel"_l1));
  }
  return std::move(*opened);
}

void xquit() {
  requireOleapp();
  CellWorkbook::oleapp().reset();
}

}  // namespace kex::report
