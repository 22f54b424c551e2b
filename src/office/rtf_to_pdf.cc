#include "office/rtf_to_pdf.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/config.h"
#include "base/latin1.h"
#include "base/status.h"
#include "files/commands.h"
#include "files/files.h"
#include "platform/file_messages.h"
#include "platform/file_url.h"
#include "platform/process.h"
#include "platform/temp_folder.h"
#include "runtime/failure_report.h"

namespace kex::util {
namespace fs = std::filesystem;
using namespace kex::literals;
namespace {

constexpr int kDefaultTimeoutSeconds = 120;
constexpr std::string_view kWorkPrefix = "kex-rtf2pdf-";

int timeoutSeconds() {
  const std::string text = Config::global().getOr("WordProcessorTimeout", "");
  int seconds = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || seconds <= 0)
    return kDefaultTimeoutSeconds;
  return seconds;
}

// The word processor's command: the setting WordProcessor, else soffice,
// with its program found on PATH.
Result<std::vector<std::string>> wordProcessor() {
  std::string command = Config::global().getOr("WordProcessor", "");
  if (trim(command).empty()) command = "soffice";
  auto words = splitCommandLine(command);
  if (!words || words->empty()) {
    return {FailureKind::kInvalid,
            "La orden del procesador de textos (WordProcessor) no se entiende: " + command};
  }
  const auto program = platform::findProgram((*words)[0]);
  if (!program) {
    return {FailureKind::kNotFound,
            std::string("No se encontró el procesador de textos (LibreOffice) para convertir a "
                        "PDF: "_l1) +
                utf8ToLatin1((*words)[0])};
  }
  (*words)[0] = program->string();
  return std::move(*words);
}

// Why the word processor's run gave no PDF; success when it ended well.
Status runOutcome(const platform::ProgramResult& result, const std::string& program,
                  const std::string& file_name, int seconds) {
  using Outcome = platform::ProgramResult::Outcome;
  const std::string who = utf8ToLatin1(program);
  switch (result.outcome) {
    case Outcome::kNotStarted:
      return {FailureKind::kIo, "No se pudo iniciar el procesador de textos (LibreOffice) " + who +
                                    ": " + result.reason};
    case Outcome::kLost:
      return {FailureKind::kIo,
              std::string("Se perdió el procesador de textos "_l1) + who + ": " + result.reason};
    case Outcome::kTimedOut:
      return {FailureKind::kTimeout, std::string("El procesador de textos no terminó la conversión "
                                                 "de "_l1) +
                                         file_name + " a PDF en " + std::to_string(seconds) +
                                         " segundos"};
    case Outcome::kSignaled:
      return {FailureKind::kIo, "El procesador de textos no pudo convertir " + file_name +
                                    std::string(" a PDF: terminó por la señal "_l1) +
                                    std::to_string(result.code)};
    case Outcome::kExited:
      if (result.code == 127) {
        return {FailureKind::kNotFound,
                "No se pudo iniciar el procesador de textos (LibreOffice) " + who +
                    std::string(": terminó con el código 127"_l1)};
      }
      if (result.code != 0) {
        return {FailureKind::kInvalid, "El procesador de textos no pudo convertir " + file_name +
                                           std::string(" a PDF: terminó con el código "_l1) +
                                           std::to_string(result.code)};
      }
      return {};
    case Outcome::kStarted:
      break;
  }
  return {};
}

// The conversion itself: the PDF's path, or why there is none.
Result<std::string> convert(std::string_view name_text) {
  // The name is compared in lower case (its extension) but opened as given,
  // matched on the disk without regard to case: "Carta.RTF" is converted.
  std::string name(trim(name_text));
  Result<fs::path> checked = checkRtfName(name, RtfExtensionCase::kAnyCase);
  if (!checked) return checked.status();
  const std::string named = std::string(trimRight(name));
  const std::size_t slash = named.find_last_of("/\\");
  const std::string file_name = named.substr(slash == std::string::npos ? 0 : slash + 1);
  const fs::path pdf = platform::tempFolder() /
                       latin1ToUtf8(lower(file_name.substr(0, file_name.size() - 4)) + ".pdf");
  const fs::path rtf = fs::absolute(*checked);
  std::error_code ec;
  fs::remove(pdf, ec);  // no PDF of an earlier conversion stays behind

  Result<std::vector<std::string>> command = wordProcessor();
  if (!command) return command.status();
  // The work folder goes with all the word processor left in it; the one
  // of a conversion killed half-way goes with the next conversion.
  platform::removeAbandonedJobFolders(kWorkPrefix);
  const Result<platform::JobFolder> work = platform::makeJobFolder(kWorkPrefix);
  if (!work) return work.status().within("No se pudo convertir " + file_name + " a PDF");
  const fs::path temporary = work->path() / "tmp";
  fs::create_directory(temporary, ec);
  if (ec) {
    return {FailureKind::kIo, "No se pudo crear " + utf8ToLatin1(temporary.string()) + ": " +
                                  platform::msg::systemError(ec.value())};
  }
  // The word processor and all it starts run in a group of their own,
  // which is ended at the time-out, with a profile and a temporary folder
  // of their own inside the work folder.
  platform::ProgramStart start;
  start.args = *command;
  start.own_group = true;
  start.streams = platform::Streams::kNull;
  start.args.push_back("-env:UserInstallation=" +
                       platform::fileUrl(fs::absolute(work->path() / "profile")));
  start.args.insert(start.args.end(),
                    {"--headless", "--norestore", "--nologo", "--convert-to", "pdf", "--outdir",
                     (work->path() / "out").string(), rtf.string()});
  const int seconds = timeoutSeconds();
  start.timeout = std::chrono::seconds(seconds);
  // Its temporary files (LibreOffice's lu*.tmp) go in the job folder, which
  // goes with them.
  start.environment = {"TMPDIR=" + fs::path(temporary).string()};
  const platform::ProgramResult result = platform::runProgram(start);
  if (Status s = runOutcome(result, start.args[0], file_name, seconds); !s.ok()) return s;

  const fs::path written = work->path() / "out" / rtf.filename().replace_extension(".pdf");
  if (!fs::is_regular_file(written, ec) || fs::file_size(written, ec) == 0) {
    return {FailureKind::kInvalid, "El procesador de textos no pudo convertir " + file_name +
                                       std::string(" a PDF: no escribió el PDF"_l1)};
  }
  fs::rename(written, pdf, ec);
  if (ec) {
    return {FailureKind::kIo, "No se pudo escribir " + utf8ToLatin1(pdf.string()) + ": " +
                                  platform::msg::systemError(ec.value())};
  }
  return utf8ToLatin1(pdf.string());
}

}  // namespace

std::string xrtf2pdf(std::string_view name) {
  Result<std::string> pdf = convert(name);
  if (!pdf) {
    reportFailure(pdf.status());
    return {};
  }
  return std::move(*pdf);
}

}  // namespace kex::util
