/*
 * Takes the work table through the whole spreadsheet export: a check that the application can be
 * reached, a draft workbook, the report sheet with its pivot tables, and the handover of the
 * draft. toExcel only puts the check in front of toExcelOld, which holds the draft and has
 * writeReportWorkbook fill its file. A failed handover ends in a message box and an empty result,
 * while a failed build goes on to the caller as an exception.
 */
#include "report/report_export.h"

#include "base/error.h"
#include "base/latin1.h"
#include "report/pivot_declarations.h"
#include "report/pivot_sheets.h"
#include "report/spreadsheet_app.h"
#include "report/workbook_part.h"
#include "runtime/failure_report.h"
#include "runtime/status_line.h"
#include "runtime/ui.h"
#include "worktable/work_session.h"

namespace kex::report {

using namespace kex::literals;

namespace {

void cannotOpen() {
  ui::MessageBox box;
  box.text = std::string("Imposible abrir aplicación Microsoft Excel"_l1);
  box.title = "KEX";
  box.icon = ui::Icon::kInformation;
  box.buttons = ui::Buttons::kOk;
  ui::current().message(box);
}

}  // namespace

ReportLayout writeReportWorkbook(const std::filesystem::path& file, std::string_view sheet_name) {
  auto& session = worktable::WorkSession::global();
  const worktable::WorkTable& table = session.requireTable();
  session.select();
  const ReportSource source(table, session.descriptions());
  // A bare file name has an empty parent path, so the workbook then spools in the current
  // directory.
  const std::filesystem::path spool = file.parent_path().empty() ? "." : file.parent_path();
  Workbook book(spool);
  ReportLayout layout = buildReportSheet(book, source, session.descriptions(), sheet_name);
  const PivotDeclarations& pivots = PivotDeclarations::global();
  // Pivot tables need a source range on the sheet, so a work table without rows gives a workbook
  // with the report sheet alone.
  if (source.rowCount() > 0 && pivots.count() > 0 && layout.has_range) {
    showStatus(Value(std::string("Creando tablas dinámicas..."_l1)));
    createPivotTables(book, source, layout, session.descriptions(), pivots.read());
  }
  book.save(file);
  return layout;
}

std::optional<std::filesystem::path> toExcelOld(std::string_view sheet_name, std::string_view) {
  showStatus(Value(std::string("Enviando información a Microsoft Excel..."_l1)));
  Result<WorkbookDraft> draft = newWorkbookDraft();
  // Without a draft there is no file to build in, so this is an exception and not the empty result
  // of a failed handover.
  if (!draft) {
    showStatus(Value(std::string()));
    throw Error(ErrorKind::kIo, draft.reason());
  }
  try {
    writeReportWorkbook(draft->file(), sheet_name);
  } catch (...) {
    showStatus(Value(std::string()));
    throw;  // the draft's folder goes with it
  }
  // The draft is moved into the handover and must not be used after this line.
  const Result<std::filesystem::path> opened = handOver(std::move(*draft));
  showStatus(Value(std::string()));
  if (!opened) {
    reportFailure(opened.status());
    cannotOpen();
    return std::nullopt;
  }
  return *opened;
}

std::optional<std::filesystem::path> toExcel(std::string_view sheet_name, std::string_view fields) {
  showStatus(Value(std::string("Intentando abrir Microsoft Excel...")));
  if (!spreadsheetReachable()) {
    cannotOpen();
    return std::nullopt;
  }
  return toExcelOld(sheet_name, fields);
}

}  // namespace kex::report
