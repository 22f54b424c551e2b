// The work-table and export procedures, registered for kex by name.
#include <cmath>

#include "base/error.h"
#include "platform/suite_path.h"
#include "runtime/failure_report.h"
#include "runtime/registry.h"
#include "values/value_grid.h"
#include "worktable/export.h"
#include "worktable/export_dialog.h"
#include "worktable/export_names.h"
#include "worktable/grid_export.h"
#include "worktable/tab_import.h"
#include "worktable/work_session.h"
#include "worktable/worktable_messages.h"

namespace {

using kex::Args;
using kex::Value;
using kex::worktable::WorkSession;

// The procedures keep no table state of their own; what one call declares or moves is seen by the
// next through this shared object.
WorkSession& session() { return WorkSession::global(); }

// A text argument; one left out is the empty text.
std::string textArg(const Args& args, std::size_t i) { return args[i].text(); }

// A name argument must be a text.
std::string nameArg(const Args& args, std::size_t i) {
  // Checked before the text is read, so a value of another kind raises an error here instead of
  // reaching the session as a column name.
  if (!args[i].isText())
    throw kex::Error(kex::ErrorKind::kArgument, kex::worktable::msg::dataTypeMismatch());
  return args[i].text();
}

// Rounds to the nearest integer, halves away from zero: 2.5 gives 3, and a width computed as
// 9.9999999 gives 10 where a plain cast would give 9. The number must be finite and within the
// range of int.
int intArg(const Args& args, std::size_t i) {
  return static_cast<int>(std::lround(args[i].number()));
}

// The column arguments of xnewatt and xaddatt: name, type, width, decimals
// (not given when it is no number), operation, freeze flag.
template <class F>
Value declare(const Args& args, F&& f) {
  // Stays unset when the argument is no number, because the session treats "not given" differently
  // from 0 decimals.
  std::optional<int> decimals;
  if (args[3].isNumber()) decimals = intArg(args, 3);
  // The arguments are all converted before f runs, so a wrong name or type raises its error with
  // the declarations and the table still unchanged. Freeze is set by any value that is not empty,
  // not just by a logical true.
  f(nameArg(args, 0), nameArg(args, 1), intArg(args, 2), decimals, textArg(args, 4),
    !args[5].empty());
  return Value(true);
}

}  // namespace

// Both arguments go on as raw values: begin() tells a totals position that is not set from a text,
// and textArg() would turn one left out into an empty text.
KEX_PROCEDURE(xbegin, "[magic X], [totals C] -> L",
              "Starts a new declaration of the work table: value pairs when magic is not empty, "
              "totals position C, P or blank.") {
  session().begin(args[0], args[1]);
  return Value(true);
}

// Needs a declaration started by xbegin, as do xtitle, xcomment, xcommentOnCell and xfoot; without
// one requireDescriptions() raises an error, so these procedures do not return false.
KEX_PROCEDURE(xheader, "text C -> L", "Sets the work table's header.") {
  session().setHeader(textArg(args, 0));
  return Value(true);
}

KEX_PROCEDURE(xtitle, "text C -> L", "Sets the work table's title.") {
  session().setTitle(textArg(args, 0));
  return Value(true);
}

KEX_PROCEDURE(xcomment, "text C -> L", "Sets the work table's comment.") {
  session().setComment(textArg(args, 0));
  return Value(true);
}

KEX_PROCEDURE(xcommentOnCell, "text C, row N, column N -> L",
              "Sets the work table's cell comment and the cell it starts in.") {
  session().setCellComment(textArg(args, 0), intArg(args, 1), intArg(args, 2));
  return Value(true);
}

KEX_PROCEDURE(xfoot, "text C -> L", "Sets the work table's footer.") {
  session().setFooter(textArg(args, 0));
  return Value(true);
}

// Changes the declarations only; the column reaches a table when xend creates it. The lambda hands
// on all six values, so the default arguments of newAttribute() play no part here.
KEX_PROCEDURE(xnewatt, "name C, type C, width N, [decimals N], [operation C], [freeze X] -> L",
              "Declares one more column of the work table.") {
  return declare(args, [](auto&&... a) { session().newAttribute(a...); });
}

// Shares declare() with xnewatt, so both read their arguments alike; the difference is that the
// open table gains the column at once, without another xend.
KEX_PROCEDURE(
    xaddatt, "name C, type C, width N, [decimals N], [operation C], [freeze X] -> L",
    "Adds a column to the live work table (existing rows get its empty value) and declares it.") {
  return declare(args, [](auto&&... a) { session().addAttribute(a...); });
}

// Also returns true when no column was declared and end() did nothing, so the result does not
// prove that a table exists.
KEX_PROCEDURE(xend, "-> L", "Creates the empty work table from the declared columns.") {
  session().end();
  return Value(true);
}

KEX_PROCEDURE(
    xindexon, "key C, [descending N] -> L",
    "Orders the work table by a key expression over its columns (descending when not 0).") {
  // The number test comes first, so a second argument left out or of another kind means ascending
  // order; any number but 0, -1 included, means descending.
  session().indexOn(nameArg(args, 0), args[1].isNumber() && args[1].number() != 0);
  return Value(true);
}

// Needs an index from xindexon, otherwise an error is raised. The key keeps its own kind, since
// texts match by prefix and other kinds exactly. After a false result the table is at its end and
// xeof is true.
KEX_PROCEDURE(xseek, "key X -> L",
              "Moves to the first row in index order whose key matches (a text by its beginning); "
              "true when found.") {
  return Value(session().seek(args[0]));
}

KEX_PROCEDURE(xgoTop, "-> L", "Moves to the first row of the work table.") {
  session().goTop();
  return Value(true);
}

KEX_PROCEDURE(xskip, "-> L", "Moves to the next row of the work table.") {
  session().skip();
  return Value(true);
}

// Rows are walked with xgoTop, then xskip until this is true; the order is that of the index when
// there is one, else that of insertion.
KEX_PROCEDURE(xeof, "-> L", "True when the work table is at its end.") {
  return Value(session().eof());
}

// Comes before the xreplace calls that fill a new row, as those write to the current row.
KEX_PROCEDURE(xappe, "-> L",
              "Appends an empty row to the work table and makes it the current row.") {
  session().append();
  return Value(true);
}

KEX_PROCEDURE(xvalue, "column C -> X", "The value of the column in the current row.") {
  return session().value(nameArg(args, 0));
}

KEX_PROCEDURE(xreplace, "column C, value X -> L",
              "Stores the value in the column of the current row.") {
  session().replace(nameArg(args, 0), args[1]);
  return Value(true);
}

// The value is passed in its own kind, because its meaning depends on the column: 3 added to a
// date moves it three days on.
KEX_PROCEDURE(xaddrepl, "column C, value X -> L",
              "Adds the value to the column of the current row (days to a date).") {
  session().addReplace(nameArg(args, 0), args[1]);
  return Value(true);
}

KEX_PROCEDURE(xDBFtoCursor, "file C, [condition C], [structureOnly X] -> L",
              "Loads a table file into the work table (the rows that meet the condition); false on "
              "any failure, with the reason on the status line.") {
  // A name that is empty or no text gives false here, not the argument error of nameArg(), since
  // this procedure reports failures through its result.
  if (!args[0].isText() || args[0].empty()) return Value(false);
  std::filesystem::path file;
  // exportPath() can throw before loadTable() is reached, so its exceptions are turned into false
  // here. The message shows the name as the program gave it, because no finished path exists yet.
  try {
    file = kex::worktable::exportPath(args[0].text(), "dbf");
  } catch (const std::exception& e) {
    return Value(kex::worktable::loadFailed(args[0].text(), e));
  }
  // A condition left out arrives as the empty text and loads all rows; any structureOnly value
  // that is not empty asks for the empty table.
  return Value(session().loadTable(file, textArg(args, 1), !args[2].empty()));
}

// Matches part of a name, where assertAtt wants the whole: with columns SUBTOTAL and TOTAL in that
// order, "tot" finds SUBTOTAL.
KEX_PROCEDURE(findAtt, "pattern C -> C",
              "The first column whose name contains the pattern (any case), or the empty text.") {
  return Value(session().findAttribute(textArg(args, 0)));
}

// A type left out becomes the empty text, which accepts a column of any type.
KEX_PROCEDURE(assertAtt, "name C, [type C] -> L",
              "True when the work table has a column of that name (any case) and type code.") {
  return Value(session().assertAttribute(textArg(args, 0), textArg(args, 1)));
}

KEX_PROCEDURE(
    xuse, "[file C] -> L",
    "Closes the work table, or opens the table file as the work table; drops the descriptions.") {
  // The path is completed before use() is entered, so an exception from exportPath() leaves the
  // open table and the descriptions as they were. An argument that is empty or no text takes the
  // other branch and closes the table.
  if (args[0].isText() && !args[0].empty()) {
    session().use(kex::worktable::exportPath(args[0].text(), "dbf"));
  } else {
    session().use();
  }
  return Value(true);
}

KEX_PROCEDURE(xAppendFrom, "array O -> L",
              "Appends one row to the work table for each row in use of the array.") {
  // The result is null when the argument holds no grid object; it must be tested before *grid is
  // used, and the error is raised before any row is added.
  auto grid = args[0].as<kex::util::GridObject>();
  if (!grid)
    throw kex::Error(kex::ErrorKind::kArgument, kex::worktable::msg::appendFromNeedsAnArray());
  session().appendFrom(*grid);
  return Value(true);
}

// The exception to the rule that work-table operations leave the caller's current table alone:
// changing it is the purpose here.
KEX_PROCEDURE(xSelect, "-> N",
              "Makes the work table current; its area number, 0 when it is not open.") {
  return Value(session().select());
}

KEX_PROCEDURE(xexport, "file C, [code C], [fields C] -> L",
              "Writes the work table to a file in the format of the code (TXT, TXB, DBF, XLS, XL5, "
              "WK1 ...).") {
  kex::worktable::exportWorkTable(textArg(args, 0), textArg(args, 1), textArg(args, 2));
  return Value(true);
}

KEX_PROCEDURE(xvalatt, "heading C -> C",
              "The column identifier made from a heading text (X1ER_TOTAL from 1er total).") {
  return Value(kex::worktable::columnIdentifier(textArg(args, 0)));
}

KEX_PROCEDURE(xgetFullName, "name C, extension C -> C",
              "The file name in upper case with the extension added unless it ends in it.") {
  return Value(kex::worktable::completeFileName(textArg(args, 0), textArg(args, 1)));
}

KEX_PROCEDURE(fromexcel, "file C -> L",
              "Reads a tab-delimited text file, or the first sheet of an .xlsx, .xls or .ods "
              "workbook, into a new work table: line 1 names the columns, line 2 gives their "
              "types.") {
  // Holds either the path found or the status that says why there is none. In the second case the
  // import is skipped and that status takes the same way out as a failed import.
  const auto path = kex::existingSuiteFile(textArg(args, 0));
  const kex::Status imported = path ? kex::worktable::importTabDelimited(*path) : path.status();
  // Runs for successful imports too; a failure carried by the status is reported and then returned
  // as false, not raised.
  kex::reportFailure(imported);
  return Value(imported.ok());
}

KEX_PROCEDURE(WExpXLS, "@file C, [@format C] -> L",
              "The export dialog: file name and format, both returned by reference; false "
              "when it was closed without confirming (the file then 40 blanks).") {
  // Starts empty: the file name the caller's variable held is not read, while a format given as
  // text is handed to the dialog as its starting value.
  std::string file;
  std::string format = args[1].isText() ? args[1].text() : std::string();
  const bool confirmed = kex::worktable::exportDialog(file, format);
  // Written back whether or not the dialog was confirmed, so callers must test the result before
  // using the name. The format is written only when a second argument was passed, as there is
  // otherwise no variable to receive it.
  args.ref(0) = Value(file);
  if (args.given(1)) args.ref(1) = Value(format);
  return Value(confirmed);
}

KEX_PROCEDURE(xgetFile, "[types C] -> C",
              "The file picker with the file types of the list (description:EXT;...); the "
              "full path picked, or \"\".") {
  return Value(kex::worktable::pickFile(textArg(args, 0)));
}

// Gives back an empty value, not a logical, so a program cannot tell from the result whether
// anything was exported.
KEX_PROCEDURE(xSubfile, "[option C]",
              "Exports what the first grid of the active form shows: with no option the export "
              "dialog asks for file and format, else the option is the format (PRN, MSE ...).") {
  kex::worktable::exportActiveGrid(textArg(args, 0));
  return Value();
}

KEX_PROCEDURE(xPopUp, "name C -> L",
              "Shows the shortcut menu registered under the name (gridmenu) and runs the entry "
              "chosen; false when none was.") {
  return Value(kex::worktable::popUp(textArg(args, 0)));
}
