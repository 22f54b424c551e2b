/*
 * Finds and starts the program that shows a finished workbook, and moves the workbook through its
 * two folders. newWorkbookDraft() gives a private folder to build in; handOver() takes the draft,
 * moves its file to the user's folder and calls openWorkbook(). An installed WorkbookOpener takes
 * precedence over the configured command, separately for each of its two functions.
 */
#include "report/spreadsheet_app.h"

#include <sstream>

#include "base/config.h"
#include "base/latin1.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace kex::report {

using namespace kex::literals;

namespace {

// The drafts' job folders, and the user's folder of workbooks handed over.
constexpr std::string_view kDraftPrefix = "kex-report-";
constexpr std::string_view kReportsPrefix = "kex-informes-";
// How long a handed-over workbook stays in the user's folder.
constexpr std::chrono::hours kKeptReports{24};

WorkbookOpener& installedOpener() {
  static WorkbookOpener opener;
  return opener;
}

}  // namespace

// Blanks always separate words and quotes have no meaning, so "viewer --new" gives a program and
// one argument. A setting without words selects xdg-open; a named program that is not found gives
// none, with no fall back to xdg-open.
std::optional<std::vector<std::string>> spreadsheetCommand() {
  std::vector<std::string> words;
  std::istringstream setting(Config::global().getOr("SpreadsheetApp", ""));
  for (std::string w; setting >> w;) words.push_back(w);
  if (words.empty()) words.push_back("xdg-open");
  const auto program = platform::findProgram(words[0]);
  if (!program) return std::nullopt;
  words[0] = program->string();
  return words;
}

// True says that the program started, not that it could read the file.
bool startDetached(const std::vector<std::string>& command, const std::filesystem::path& file) {
  platform::ProgramStart start;
  start.args = command;
  start.wait = false;
  start.streams = platform::Streams::kNull;
  start.args.push_back(file.string());
  return platform::runProgram(start).wasStarted();
}

void setWorkbookOpener(WorkbookOpener opener) { installedOpener() = std::move(opener); }

bool spreadsheetReachable() {
  const WorkbookOpener& o = installedOpener();
  if (o.reachable) return o.reachable();
  return spreadsheetCommand().has_value();
}

bool openWorkbook(const std::filesystem::path& file) {
  const WorkbookOpener& o = installedOpener();
  if (o.open) return o.open(file);
  const auto command = spreadsheetCommand();
  return command && startDetached(*command, file);
}

Result<WorkbookDraft> newWorkbookDraft() {
  platform::removeAbandonedJobFolders(kDraftPrefix);
  Result<platform::JobFolder> folder = platform::makeJobFolder(kDraftPrefix);
  if (!folder) return folder.status();
  WorkbookDraft draft;
  // The path is taken before the folder is moved into the draft.
  draft.file_ = folder->path() / "Libro1.xlsx";
  draft.folder_ = std::move(*folder);
  return draft;
}

// The draft is taken by value, so its folder goes on the failing returns too.
Result<std::filesystem::path> handOver(WorkbookDraft draft) {
  const Result<std::filesystem::path> reports = platform::userFolder(kReportsPrefix);
  if (!reports) return reports.status();
  platform::removeFilesChangedBefore(*reports, platform::now() - kKeptReports);
  Result<std::filesystem::path> kept =
      platform::moveUnderFreeName(draft.file(), *reports, "Libro", ".xlsx");
  if (!kept) return kept.status();
  if (!openWorkbook(*kept)) {
    // A failed removal is ignored, as the caller needs to hear of the failed opening.
    std::error_code ignored;
    std::filesystem::remove(*kept, ignored);
    return Status(FailureKind::kUnsupported,
                  "No se pudo entregar " + utf8ToLatin1(kept->string()) +
                      std::string(" a la aplicación de planillas (SpreadsheetApp)"_l1));
  }
  return kept;
}

}  // namespace kex::report
