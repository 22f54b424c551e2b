// The spreadsheet report's procedures, registered for kex by name, and its
// branch "MSE" of xexport.
#include "base/latin1.h"
#include "report/report_export.h"
#include "runtime/registry.h"
#include "worktable/export.h"

namespace {

using kex::Args;
using kex::Value;

void exportBranch(std::string_view file, std::string_view, std::string_view fields) {
  kex::report::toExcel(file, fields);
}

const bool kRegistered = [] {
  kex::worktable::registerExportBranch("MSE", &exportBranch);
  return true;
}();

}  // namespace

KEX_PROCEDURE(toExcel, "[sheet C], [fields C] -> L",
              "Opens the work table as a report workbook in the spreadsheet application.") {
  kex::report::toExcel(args[0].text(), args[1].text());
  return Value(true);
}

KEX_PROCEDURE(toExcelOld, "[sheet C], [fields C] -> L",
              "Builds the report workbook of the work table and hands it to the application.") {
  kex::report::toExcelOld(args[0].text(), args[1].text());
  return Value(true);
}
