// The user's spreadsheet application, which receives the report workbooks.
//
// The setting SpreadsheetApp (korvane.conf, or KORVANE_SPREADSHEETAPP)
// names the program, optionally followed by its own arguments separated by
// blanks; the workbook's path is added as the last argument. The program is
// run directly, never through a shell, and not waited for. Without the
// setting the desktop's opener, xdg-open, is used.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "platform/temp_folder.h"

namespace kex::report {

// The command that opens a workbook (without the path), with its program
// found on PATH; none when neither the setting's program nor xdg-open can
// be found.
std::optional<std::vector<std::string>> spreadsheetCommand();

// Starts the command with the workbook as its last argument, detached
// (its own session, standard input and output on /dev/null); false when
// it could not be started.
bool startDetached(const std::vector<std::string>& command, const std::filesystem::path& file);

// Who opens a finished workbook: by default the application above. Tests
// install their own (a function that keeps the path); an empty function
// puts the default back. reachable() says whether anyone can open one.
struct WorkbookOpener {
  std::function<bool()> reachable;
  std::function<bool(const std::filesystem::path&)> open;
};
void setWorkbookOpener(WorkbookOpener opener);
bool spreadsheetReachable();
bool openWorkbook(const std::filesystem::path& file);

// A workbook while it is built: it and its part files are written in a
// job folder of its own (platform/temp_folder.h), private to the user and
// removed when the draft ends, so that nothing of a build stays behind; a
// build killed half-way leaves its folder to the next draft, which removes
// it.
class WorkbookDraft {
 public:
  // Where the workbook is written ("Libro1.xlsx" in the draft's folder).
  const std::filesystem::path& file() const { return file_; }

 private:
  friend Result<WorkbookDraft> newWorkbookDraft();
  platform::JobFolder folder_;
  std::filesystem::path file_;
};

// A new draft, after the folders of killed builds are removed.
[[nodiscard]] Result<WorkbookDraft> newWorkbookDraft();

// Hands the written workbook of the draft to the application: it is moved
// to the user's report folder ("kex-informes-" and the user id in the
// temporary folder) as LibroN.xlsx, the first N free, and opened there; the
// draft's folder is removed. The report folder is first cleared of files
// older than a day (the application has long read them). Returns the
// workbook's path there, or why it was not handed over.
[[nodiscard]] Result<std::filesystem::path> handOver(WorkbookDraft draft);
}  // namespace kex::report
