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

// A new private folder (mode 0700) under the temporary folder
// (platform/temp_folder.h) for one workbook and its spool files;
// kex::Error(kIo) when it cannot be made.
std::filesystem::path privateWorkbookFolder();

}  // namespace kex::report
