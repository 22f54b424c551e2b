// The spreadsheet report's procedures, registered for kex by name, and its
// branch "MSE" of xexport.
#include <cmath>

#include "base/error.h"
#include "base/latin1.h"
#include "report/cell_workbook.h"
#include "report/pivot_declarations.h"
#include "report/report_export.h"
#include "runtime/registry.h"
#include "worktable/export.h"

namespace {

using kex::Args;
using kex::Value;

// The export's file argument serves as the sheet name here; the second argument is ignored, and
// the path returned by toExcel is dropped.
void exportBranch(std::string_view file, std::string_view, std::string_view fields) {
  kex::report::toExcel(file, fields);
}

// The registration is a side effect of initialising this constant; the lambda returns a value only
// so that there is something to initialise.
const bool kRegistered = [] {
  kex::worktable::registerExportBranch("MSE", &exportBranch);
  return true;
}();

}  // namespace

// The path is dropped and the answer is true also when no application was reached; the user learns
// of that from the message box. Exceptions from the build pass through.
KEX_PROCEDURE(toExcel, "[sheet C], [fields C] -> L",
              "Opens the work table as a report workbook in the spreadsheet application.") {
  kex::report::toExcel(args[0].text(), args[1].text());
  return Value(true);
}

// Goes straight to the build, without the reachability check that toExcel makes first.
KEX_PROCEDURE(toExcelOld, "[sheet C], [fields C] -> L",
              "Builds the report workbook of the work table and hands it to the application.") {
  kex::report::toExcelOld(args[0].text(), args[1].text());
  return Value(true);
}

// --- pivot-table declarations -------------------------------------------

namespace {

// The declarations live in one global object that writeReportWorkbook reads later, so they must be
// made before the export, xBeginTable ahead of the fields of its table.
kex::report::PivotDeclarations& pivots() { return kex::report::PivotDeclarations::global(); }

// Shared path of the short forms below, which fix the orientation and fill the slots they do not
// use. What a slot holds depends on the kind: for xItemText value is the caption and item the
// item's name, for xNumberFormat value is the format and item the scope.
Value declareField(const Value& field, int orientation, const Value& value, const Value& subtotals,
                   const Value& brk, const Value& kind, const Value& item) {
  pivots().addField(field, Value(orientation), value, subtotals, brk, kind, item);
  return Value(true);
}

}  // namespace

KEX_PROCEDURE(xBeginTable,
              "[name C], [autoformat N], [grandtotals N], [freeze C], [autofitrows N], "
              "[headercolumn N] -> L",
              "Declares a new pivot table over the work table for the MSE export.") {
  pivots().beginTable(args[0], args[1], args[2], args[3], args[4], args[5]);
  return Value(true);
}

// The general form: orientation and kind come from the caller, and omitted arguments are passed on
// without the defaults that the short forms fill in.
KEX_PROCEDURE(
    xNewField,
    "field C, orientation N, [value X], [subtotals X], [break X], [kind N], [item X] -> L",
    "Declares a field of the last pivot table as given.") {
  pivots().addField(args[0], args[1], args[2], args[3], args[4], args[5], args[6]);
  return Value(true);
}

// The page break goes into the break slot, the one that xFieldBlankLine uses for its flag.
KEX_PROCEDURE(xRowField, "field C, [subtotals X], [pagebreak X] -> L",
              "Puts a field on the rows of the last pivot table.") {
  return declareField(args[0], kex::report::kRowField, Value(0), args[1], args[2],
                      Value(kex::report::kDefaultKind), Value(""));
}

// The sort travels in the kind slot, which in formatting declarations tells what is being
// formatted. There is no page break for columns, so that slot is false.
KEX_PROCEDURE(xColField, "field C, [subtotals X], [sort N] -> L",
              "Puts a field on the columns of the last pivot table (sort 2: descending).") {
  return declareField(args[0], kex::report::kColumnField, Value(0), args[1], Value(false), args[2],
                      Value(""));
}

KEX_PROCEDURE(xPageField, "field C -> L", "Puts a field on the pages of the last pivot table.") {
  return declareField(args[0], kex::report::kPageField, Value(""), Value(false), Value(false),
                      Value(kex::report::kDefaultKind), Value(""));
}

// The function number goes through summaryCode, and the result travels in the value slot;
// xNewField passes that slot on as given.
KEX_PROCEDURE(xDataField, "field C, [function N] -> L",
              "Summarises a field in the last pivot table (1 average, 2 count, 3 max, 4 min).") {
  return declareField(args[0], kex::report::kDataField, kex::report::summaryCode(args[1]),
                      Value(false), Value(false), Value(kex::report::kDefaultKind), Value(""));
}

// An omitted or empty scope becomes kFormatLabelsAndData, while 1 and 2 go through unchanged in
// the item slot.
KEX_PROCEDURE(xNumberFormat, "field C, format C, [scope N] -> L",
              "Number format of a field or of \"data\" (scope 0 all, 1 labels, 2 data).") {
  return declareField(args[0], kex::report::kFormatting, args[1], Value(false), Value(false),
                      Value(kex::report::kNumberFormatKind),
                      args[2].empty() ? Value(kex::report::kFormatLabelsAndData) : args[2]);
}

KEX_PROCEDURE(xFieldText, "field C, caption C -> L", "Caption of a pivot-table field.") {
  return declareField(args[0], kex::report::kFormatting, args[1], Value(false), Value(false),
                      Value(kex::report::kCaptionKind), Value(""));
}

// The text is upper-cased before it is stored, so d and D declare the same; other letters are not
// refused here.
KEX_PROCEDURE(xFieldAlign, "field C, alignment C -> L",
              "Alignment letter of a pivot-table field (D/R, I/L, C); stored only.") {
  return declareField(args[0], kex::report::kFormatting, Value(kex::upper(args[1].text())),
                      Value(false), Value(false), Value(kex::report::kAlignKind), Value(""));
}

// The arguments change places: the item, second in the call, goes into the last slot, and the
// caption, third in the call, into the value slot.
KEX_PROCEDURE(xItemText, "field C, item C, caption C -> L", "Caption of an item of a field.") {
  return declareField(args[0], kex::report::kFormatting, args[2], Value(false), Value(false),
                      Value(kex::report::kItemCaptionKind), args[1]);
}

// The kind alone says that the item is hidden, so the value slot stays an empty text.
KEX_PROCEDURE(xItemHidden, "field C, item C -> L", "Hides an item of a field.") {
  return declareField(args[0], kex::report::kFormatting, Value(""), Value(false), Value(false),
                      Value(kex::report::kItemHiddenKind), args[1]);
}

KEX_PROCEDURE(xFieldHidden, "field C -> L", "Hides the sheet columns of a field.") {
  return declareField(args[0], kex::report::kFormatting, Value(""), Value(false), Value(false),
                      Value(kex::report::kFieldHiddenKind), Value(""));
}

// The flag goes into the break slot as given, also when it is omitted; no default is chosen here.
KEX_PROCEDURE(xFieldBlankLine, "field C, [flag X] -> L",
              "A blank line after each item of a field, or none.") {
  return declareField(args[0], kex::report::kFormatting, Value(""), Value(false), args[1],
                      Value(kex::report::kBlankLineKind), Value(""));
}

// --- a workbook cell by cell ------------------------------------------------

KEX_PROCEDURE(xcreate, "-> L", "Starts a new workbook for the spreadsheet application (oleapp).") {
  kex::report::xcreate();
  return Value(true);
}

// Row and column are rounded to the nearest whole number, halves away from zero: 2.4 means row 2
// and 2.5 row 3. The cell goes into the workbook that requireOleapp returns, so xcreate has to
// come first.
KEX_PROCEDURE(xceldas, "row N, column N, value X -> L",
              "Writes a value into a cell of the workbook of xcreate (an empty date: nothing).") {
  kex::report::requireOleapp().set(std::lround(args[0].number()), std::lround(args[1].number()),
                                   args[2]);
  return Value(true);
}

KEX_PROCEDURE(xshow, "-> L", "Hands the workbook of xcreate to the spreadsheet application.") {
  kex::report::xshow();
  return Value(true);
}

KEX_PROCEDURE(xquit, "-> L", "Lets go of the workbook of xcreate.") {
  kex::report::xquit();
  return Value(true);
}
