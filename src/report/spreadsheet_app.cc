#include "report/spreadsheet_app.h"

#include <sstream>

#include "base/config.h"
#include "base/error.h"
#include "platform/process.h"
#include "platform/temp_folder.h"

namespace kex::report {

namespace {

WorkbookOpener& installedOpener() {
  static WorkbookOpener opener;
  return opener;
}

}  // namespace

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

std::filesystem::path privateWorkbookFolder() {
  const platform::MadeFolder folder = platform::makePrivateFolder("kex-report-");
  if (!folder.made()) {
    throw Error(ErrorKind::kIo, "No se puede crear una carpeta temporal en " +
                                    platform::tempFolder().string() + ": " + folder.reason);
  }
  return folder.path;
}

}  // namespace kex::report
