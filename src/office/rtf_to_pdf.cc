#include "office/rtf_to_pdf.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <vector>

#include "base/config.h"
#include "base/latin1.h"
#include "files/commands.h"
#include "files/files.h"
#include "platform/process.h"
#include "platform/temp_folder.h"
#include "runtime/status_line.h"

namespace kex::util {
namespace fs = std::filesystem;
using namespace kex::literals;
namespace {

constexpr int kDefaultTimeoutSeconds = 120;

void status(const std::string& text) { showStatus(Value(text)); }

int timeoutSeconds() {
  const std::string text = Config::global().getOr("WordProcessorTimeout", "");
  int seconds = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || seconds <= 0)
    return kDefaultTimeoutSeconds;
  return seconds;
}

// A fresh private folder in the temporary folder, removed at the end.
class WorkFolder {
 public:
  WorkFolder() : path_(platform::makePrivateFolder("kex-rtf2pdf-").path) {}
  ~WorkFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

std::string xrtf2pdf(std::string_view name_text) {
  std::string name(trim(name_text));
  if (!ChkParms(name)) return {};
  const std::size_t slash = name.find_last_of("/\\");
  const std::string file_name = name.substr(slash == std::string::npos ? 0 : slash + 1);
  const fs::path pdf = platform::tempFolder() /
                       latin1ToUtf8(lower(file_name.substr(0, file_name.size() - 4)) + ".pdf");
  const fs::path rtf = fs::absolute(latin1ToUtf8(name));
  std::error_code ec;
  fs::remove(pdf, ec);  // no PDF of an earlier conversion stays behind

  std::string command = Config::global().getOr("WordProcessor", "");
  if (trim(command).empty()) command = "soffice";
  const auto words = splitCommandLine(command);
  const auto program = words && !words->empty() ? platform::findProgram((*words)[0]) : std::nullopt;
  if (!program) {
    status(std::string(
        "No se encontró el procesador de textos (LibreOffice) para convertir a PDF"_l1));
    return {};
  }
  WorkFolder work;
  if (work.path().empty()) {
    status("No se pudo crear la carpeta de trabajo para convertir a PDF");
    return {};
  }
  // The word processor and all it starts run in a group of their own,
  // which is ended at the time-out.
  platform::ProgramStart start;
  start.args = *words;
  start.own_group = true;
  start.streams = platform::Streams::kNull;
  start.args[0] = program->string();
  start.args.push_back("-env:UserInstallation=file://" + (work.path() / "profile").string());
  start.args.insert(start.args.end(),
                    {"--headless", "--norestore", "--nologo", "--convert-to", "pdf", "--outdir",
                     (work.path() / "out").string(), rtf.string()});
  const int seconds = timeoutSeconds();
  start.timeout = std::chrono::seconds(seconds);
  const platform::ProgramResult result = platform::runProgram(start);
  if (!result.wasStarted() || result.exitedWith(127)) {
    status("No se pudo iniciar el procesador de textos (LibreOffice)");
    return {};
  }
  if (result.outcome == platform::ProgramResult::Outcome::kTimedOut) {
    status(std::string("El procesador de textos no terminó la conversión a PDF en "_l1) +
           std::to_string(seconds) + " segundos");
    return {};
  }
  if (!result.exitedWith(0)) {
    status("El procesador de textos no pudo convertir " + file_name + " a PDF");
    return {};
  }
  const fs::path written = work.path() / "out" / rtf.filename().replace_extension(".pdf");
  if (!fs::is_regular_file(written, ec) || fs::file_size(written, ec) == 0) {
    status("El procesador de textos no pudo convertir " + file_name + " a PDF");
    return {};
  }
  fs::rename(written, pdf, ec);
  if (ec) {
    status("No se pudo escribir " + utf8ToLatin1(pdf.string()));
    return {};
  }
  return utf8ToLatin1(pdf.string());
}

}  // namespace kex::util
