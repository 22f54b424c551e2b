#include "worktable/sheet_conversion.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/date.h"
#include "base/latin1.h"
#include "files/commands.h"
#include "platform/file_url.h"
#include "platform/process.h"

namespace kex::worktable {
namespace fs = std::filesystem;
using namespace kex::literals;
namespace {

constexpr std::string_view kWorkPrefix = "kex-fromexcel-";
constexpr std::chrono::seconds kTimeout{120};

// The text export filter and its options, by position: TAB (9) between
// fields, texts in double quotes (34), Windows-1252 (1), from line 1; the
// sixth, the language, 0 for the profile's; all texts quoted, so that a
// text that looks like a number stays a text; the cells as shown (the
// values bare are written quoted, indistinguishable from texts); no
// formulas, blanks kept; sheet 1, the file's own first sheet.
constexpr std::string_view kTextFilter =
    "txt:Text - txt - csv (StarCalc):9,34,1,1,,0,true,,true,false,false,1";

// The profile's settings: the locale whose numbers and short dates are the
// environment's run-wide ones.
constexpr std::string_view kProfileSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Setup/L10N\"><prop oor:name=\"ooSetupSystemLocale\" "
    "oor:op=\"fuse\"><value>en-GB</value></prop></item>\n"
    "</oor:items>\n";

std::string named(const fs::path& workbook) { return utf8ToLatin1(workbook.string()); }

// The application's command: the setting SpreadsheetApp, else soffice,
// with its program found on PATH.
Result<std::vector<std::string>> spreadsheetApplication() {
  std::string command = Config::global().getOr("SpreadsheetApp", "");
  if (trim(command).empty()) command = "soffice";
  auto words = util::splitCommandLine(command);
  if (!words || words->empty()) {
    return {FailureKind::kInvalid,
            std::string("La orden de la aplicación de planillas (SpreadsheetApp) no se "
                        "entiende: "_l1) +
                command};
  }
  const auto program = platform::findProgram((*words)[0]);
  if (!program) {
    return {FailureKind::kNotFound,
            std::string("No se encontró la aplicación de planillas (LibreOffice) para leer el "
                        "libro: "_l1) +
                utf8ToLatin1((*words)[0])};
  }
  (*words)[0] = program->string();
  return std::move(*words);
}

// Why the application's run gave no text; success when it ended well.
Status runOutcome(const platform::ProgramResult& result, const std::string& program,
                  const fs::path& workbook) {
  using Outcome = platform::ProgramResult::Outcome;
  const std::string who = utf8ToLatin1(program);
  std::string cannot;  // clang 14 crashes on a string made from the literal
  cannot += "La aplicación de planillas no pudo leer "_l1;
  switch (result.outcome) {
    case Outcome::kNotStarted:
      return {FailureKind::kIo,
              std::string("No se pudo iniciar la aplicación de planillas (LibreOffice) "_l1) + who +
                  ": " + result.reason};
    case Outcome::kLost:
      return {FailureKind::kIo,
              std::string("Se perdió la aplicación de planillas "_l1) + who + ": " + result.reason};
    case Outcome::kTimedOut:
      return {FailureKind::kTimeout,
              std::string("La aplicación de planillas no terminó de leer "_l1) + named(workbook) +
                  " en " + std::to_string(kTimeout.count()) + " segundos"};
    case Outcome::kSignaled:
      return {FailureKind::kIo, cannot + named(workbook) +
                                    std::string(": terminó por la señal "_l1) +
                                    std::to_string(result.code)};
    case Outcome::kExited:
      if (result.code == 127) {
        return {FailureKind::kNotFound,
                std::string("No se pudo iniciar la aplicación de planillas (LibreOffice) "_l1) +
                    who + std::string(": terminó con el código 127"_l1)};
      }
      if (result.code != 0) {
        return {FailureKind::kInvalid, cannot + named(workbook) +
                                           std::string(": terminó con el código "_l1) +
                                           std::to_string(result.code)};
      }
      return {};
    case Outcome::kStarted:
      break;
  }
  return {};
}

// The one text file the application wrote in `out` (its name carries the
// sheet's name); none when it wrote none.
std::optional<fs::path> writtenText(const fs::path& out) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(out, ec)) {
    if (entry.is_regular_file(ec) && entry.path().extension() == ".txt") return entry.path();
  }
  return std::nullopt;
}

Status makeFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    return {FailureKind::kIo,
            "No se pudo crear " + utf8ToLatin1(folder.string()) + ": " + ec.message()};
  }
  return {};
}

Status writeProfile(const fs::path& profile) {
  if (Status s = makeFolder(profile / "user"); !s.ok()) return s;
  const fs::path settings = profile / "user" / "registrymodifications.xcu";
  std::ofstream out(settings, std::ios::binary);
  out << kProfileSettings;
  if (!out.flush()) {
    return {FailureKind::kIo, "No se pudo escribir " + utf8ToLatin1(settings.string())};
  }
  return {};
}

// Two digits at s[i], the value; none when they are not digits.
std::optional<int> twoDigits(std::string_view s, std::size_t i) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (i + 2 > s.size() || !digit(s[i]) || !digit(s[i + 1])) return std::nullopt;
  return (s[i] - '0') * 10 + (s[i + 1] - '0');
}

// YYYY-MM-DD, then optionally " HH:MM" or " HH:MM:SS".
std::optional<Value> isoDateValue(std::string_view s) {
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  const auto century = twoDigits(s, 0), year = twoDigits(s, 2);
  const auto month = twoDigits(s, 5), day = twoDigits(s, 8);
  if (!century || !year || !month || !day) return std::nullopt;
  const Date date = Date::fromCivil(*century * 100 + *year, *month, *day);
  if (date.empty()) return std::nullopt;
  if (s.size() == 10) return Value(date);
  if (s.size() != 16 && s.size() != 19) return std::nullopt;
  const auto hour = twoDigits(s, 11), minute = twoDigits(s, 14);
  const auto second = s.size() == 19 ? twoDigits(s, 17) : std::optional<int>(0);
  if (s[10] != ' ' || s[13] != ':' || (s.size() == 19 && s[16] != ':')) return std::nullopt;
  if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
    return std::nullopt;
  return Value(DateTime(date, *hour, *minute, *second));
}

}  // namespace

Result<ConvertedSheet> convertWorkbookToText(const fs::path& workbook) {
  Result<std::vector<std::string>> command = spreadsheetApplication();
  if (!command) return command.status();
  // The job folder of a conversion killed half-way goes with the next one.
  platform::removeAbandonedJobFolders(kWorkPrefix);
  Result<platform::JobFolder> work = platform::makeJobFolder(kWorkPrefix);
  if (!work) return work.status().within("No se pudo leer " + named(workbook));
  const fs::path root = work->path();
  for (const Status& s : {makeFolder(root / "tmp"), writeProfile(root / "profile")}) {
    if (!s.ok()) return s;
  }
  // The application and all it starts run in a group of their own, ended
  // at the time-out.
  platform::ProgramStart start;
  start.args = *command;
  start.own_group = true;
  start.streams = platform::Streams::kNull;
  start.timeout = kTimeout;
  start.args.push_back("-env:UserInstallation=" +
                       platform::fileUrl(fs::absolute(root / "profile")));
  start.args.insert(start.args.end(), {"--headless", "--norestore", "--nologo", "--convert-to",
                                       std::string(kTextFilter), "--outdir",
                                       (root / "out").string(), fs::absolute(workbook).string()});
  // Its temporary files (LibreOffice's lu*.tmp) go in the job folder, which
  // goes with them.
  start.environment = {"TMPDIR=" + fs::path(root / "tmp").string()};
  const platform::ProgramResult result = platform::runProgram(start);
  if (Status s = runOutcome(result, start.args[0], workbook); !s.ok()) return s;

  const std::optional<fs::path> text = writtenText(root / "out");
  if (!text) {
    return {FailureKind::kInvalid, std::string("La aplicación de planillas no pudo leer "_l1) +
                                       named(workbook) +
                                       std::string(": no lo convirtió a texto"_l1)};
  }
  ConvertedSheet sheet;
  sheet.text_ = *text;
  sheet.folder_ = std::move(*work);
  return sheet;
}

Value convertedFieldValue(const TabField& field) {
  if (!field.quoted) {
    if (auto date = isoDateValue(trim(field.text))) return *date;
  }
  return tabFieldValue(field);
}

}  // namespace kex::worktable
