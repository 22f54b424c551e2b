/*
 * Turns a format code into one way of writing the work table: a file writer, a printed listing, a
 * browse, or a handler that another layer has registered. Both public exports meet in exportRows,
 * which asks the registered handlers first and then the built-in codes. The built-in ones work
 * through an ExportView that fixes columns and row range. For files, the view is built before the
 * path is resolved and checked against the open table's own file, so a bad field list or target
 * fails before a writer starts.
 */
#include "worktable/export.h"

#include <map>

#include "base/error.h"
#include "base/latin1.h"
#include "platform/path_case.h"
#include "platform/suite_path.h"
#include "runtime/error_handler.h"
#include "runtime/status_line.h"
#include "runtime/ui.h"
#include "worktable/biff2_writer.h"
#include "worktable/biff5_writer.h"
#include "worktable/dbf_export.h"
#include "worktable/export_view.h"
#include "worktable/listing.h"
#include "worktable/txt_writer.h"
#include "worktable/wk1_writer.h"
#include "worktable/wks_writer.h"
#include "worktable/work_session.h"
#include "worktable/workspace.h"
#include "worktable/worktable_messages.h"

namespace kex::worktable {

using namespace kex::literals;

namespace {

// Built on the first call, so a registration that runs during static initialization finds the map
// ready.
std::map<std::string, ExportBranch>& branches() {
  static std::map<std::string, ExportBranch> b;
  return b;
}

// The table file behind the work table (xuse) is locked by this process: a
// writer would wait for ever on its own lock, and replacing the file would
// lose it under the open table.
void refuseOpenTableFile(const WorkSession& session, const std::filesystem::path& target) {
  const auto held = session.tableFile();
  std::error_code ec;
  // equivalent() compares the files themselves, so another spelling of the same path is caught
  // too. A target that does not exist yet sets ec and gives false, which lets the export go on.
  if (!held || !std::filesystem::equivalent(*held, target, ec)) return;
  throw Error(ErrorKind::kArgument, msg::exportOntoTheWorkTable(target));
}

}  // namespace

void registerExportBranch(std::string_view code, ExportBranch branch) {
  // Registering a code again replaces its handler. Keys are trimmed and upper-cased just as
  // exportRows does with the code it looks up.
  branches()[upper(trim(code))] = branch;
}

std::filesystem::path exportPath(std::string_view file, std::string_view default_extension) {
  auto path = suitePath(trim(file));
  if (!path) {
    throw Error(ErrorKind::kIo, msg::fileDoesNotExist(trim(file)));
  }
  // Only a name without any extension is completed: "datos" with "xls" becomes "datos.xls", while
  // "datos.txt" stays as it is.
  if (!default_extension.empty() && !path->has_extension()) {
    *path += "." + std::string(default_extension);
  }
  // This comes after the extension is added, because the lookup has to match the complete file
  // name.
  return platform::existingCase(*path);
}

namespace {

// The largest size_t, the same value ExportView starts with; rowCount() cuts it down to the rows
// there are.
constexpr std::size_t kAllRows = static_cast<std::size_t>(-1);

void exportRows(std::string_view file, std::string_view code, std::string_view fields,
                std::size_t first, std::size_t count) {
  // Restores the caller's current table on every way out, exceptions included, since select()
  // below changes it.
  CurrentTableGuard keep;
  auto& session = WorkSession::global();
  std::string c = upper(trim(code));
  if (c.empty()) c = "XL5";

  // Registered handlers come before the built-in codes, so one registered under a built-in code
  // takes its place. They run before requireTable(), so they have to see to the table themselves.
  if (auto it = branches().find(c); it != branches().end()) {
    // A handler's signature has no room for a row range, so a partial request is refused instead
    // of exporting more rows than asked.
    if (first != 0 || count != kAllRows) {
      throw Error(ErrorKind::kArgument, msg::formatExportsTheWholeTable(c));
    }
    it->second(file, c, fields);
    return;
  }
  const WorkTable& table = session.requireTable();
  session.select();
  const auto viewOf = [&] {
    ExportView view(table, session.descriptions(), fields);
    view.limitRows(first, count);
    return view;
  };
  // The writer gets a const view but can still record cut texts through noteCut(), so cutMessage()
  // is read only after the writer has returned. A writer that throws leaves the status line alone.
  auto write = [&](const char* extension, auto writer) {
    const ExportView view = viewOf();
    const std::filesystem::path target = exportPath(file, extension);
    refuseOpenTableFile(session, target);
    writer(view, target);
    if (const std::string cut = view.cutMessage(); !cut.empty()) showStatus(Value(cut));
  };
  if (c == "TXT" || c == "TXB") {
    const char separator = c == "TXT" ? '\t' : ' ';
    write("txt", [&](const ExportView& v, const std::filesystem::path& p) {
      writeDelimitedText(v, p, separator);
    });
  } else if (c == "DBF") {
    write("dbf", writeDbfExport);
  } else if (c == "XLS") {
    write("xls", writeBiff2);
  } else if (c == "XL5") {
    write("xls", writeBiff5);
  } else if (c == "WK1") {
    write("wk1", writeWk1);
  } else if (c == "WKS") {
    write("wks", writeWks);
  } else if (c == "PRN") {
    const ExportView view = viewOf();
    const auto printer = ui::current().printDialog();
    if (!printer) return;  // cancelled: nothing is printed
    // The lines are made once, before the retry block, so a repeated attempt sends the same text
    // to the same printer. The file argument plays no part here.
    const std::vector<std::string> lines = listingLines(view);
    // A printer that is not ready is the error handler's to retry: it
    // repeats the printing, not the dialog the user has answered already.
    withErrorHandler([&] {
      if (!ui::current().printLines(*printer, lines)) {
        throw Error(ErrorKind::kPrinterNotReady, msg::printerNotReady());
      }
    });
  } else if (c == "SCR") {
    const ExportView view = viewOf();
    ui::current().browse(browseRequest(view));
  } else {
    // The message shows the code as the caller typed it, not the trimmed upper-case form.
    throw Error(ErrorKind::kSyntax, msg::unknownFormat(code));
  }
}

}  // namespace

// Lets a caller split a long list: 20,000 rows as XL5 take one call for 16,383 rows from 0 and
// another for 3,617 rows from 16,383. An unknown code gives no limit here and fails only in the
// export.
std::optional<std::size_t> sheetDataRows(std::string_view code) {
  std::string c = upper(trim(code));
  if (c.empty()) c = "XL5";
  // The first row of each sheet holds the headings.
  if (c == "XLS" || c == "XL5") return kBiffMaxSheetRows - 1;
  if (c == "WK1") return kWk1MaxSheetRows - 1;
  if (c == "WKS") return kWksMaxSheetRows - 1;
  return std::nullopt;
}

void exportWorkTable(std::string_view file, std::string_view code, std::string_view fields) {
  exportRows(file, code, fields, 0, kAllRows);
}

// A range past the end is no error: first at or beyond the row count exports no rows, and a count
// that is too large stops at the last row.
void exportWorkTableRows(std::string_view file, std::string_view code, std::size_t first,
                         std::size_t count, std::string_view fields) {
  exportRows(file, code, fields, first, count);
}

}  // namespace kex::worktable
