#include "office/rtf_to_pdf.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "base/config.h"
#include "base/latin1.h"
#include "files/commands.h"
#include "files/files.h"
#include "files/temp_files.h"
#include "runtime/status_line.h"

extern char** environ;

namespace kex::util {
namespace fs = std::filesystem;
using namespace kex::literals;
namespace {

constexpr int kDefaultTimeoutSeconds = 120;

void status(const std::string& text) { showStatus(Value(text)); }

// The program on PATH (or the path as given when it holds a "/").
std::optional<fs::path> findProgram(const std::string& name) {
  std::error_code ec;
  if (name.find('/') != std::string::npos) {
    if (::access(name.c_str(), X_OK) == 0 && !fs::is_directory(name, ec)) return fs::path(name);
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    const fs::path candidate = fs::path(dir.empty() ? "." : std::string(dir)) / name;
    if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate, ec))
      return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

int timeoutSeconds() {
  const std::string text = Config::global().getOr("WordProcessorTimeout", "");
  int seconds = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || seconds <= 0)
    return kDefaultTimeoutSeconds;
  return seconds;
}

enum class RunResult { kFinished, kFailed, kTimedOut, kNotStarted };

// Runs the command in a process group of its own, output to /dev/null; on
// the time-out the whole group is killed.
RunResult runWithTimeout(std::vector<std::string> args, int seconds) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t child = 0;
  const int rc = posix_spawn(&child, argv[0], &files, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return RunResult::kNotStarted;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int wstatus = 0;
  while (true) {
    const pid_t done = ::waitpid(child, &wstatus, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return RunResult::kFailed;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-child, SIGKILL);
      while (::waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
      }
      return RunResult::kTimedOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // What the word processor left running in its group ends with it.
  ::kill(-child, SIGKILL);
  if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 127) return RunResult::kNotStarted;
  return WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0 ? RunResult::kFinished
                                                         : RunResult::kFailed;
}

// A fresh private folder in the temporary folder, removed at the end.
class WorkFolder {
 public:
  WorkFolder() {
    std::string templ = (tempFolder() / "kex-rtf2pdf-XXXXXX").string();
    if (::mkdtemp(templ.data())) path_ = templ;
  }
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
  const fs::path pdf =
      tempFolder() / latin1ToUtf8(lower(file_name.substr(0, file_name.size() - 4)) + ".pdf");
  const fs::path rtf = fs::absolute(latin1ToUtf8(name));
  std::error_code ec;
  fs::remove(pdf, ec);  // no PDF of an earlier conversion stays behind

  std::string command = Config::global().getOr("WordProcessor", "");
  if (trim(command).empty()) command = "soffice";
  const auto words = splitCommandLine(command);
  const auto program = words && !words->empty() ? findProgram((*words)[0]) : std::nullopt;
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
  std::vector<std::string> args = *words;
  args[0] = program->string();
  args.push_back("-env:UserInstallation=file://" + (work.path() / "profile").string());
  args.insert(args.end(), {"--headless", "--norestore", "--nologo", "--convert-to", "pdf",
                           "--outdir", (work.path() / "out").string(), rtf.string()});
  const int seconds = timeoutSeconds();
  switch (runWithTimeout(std::move(args), seconds)) {
    case RunResult::kFinished:
      break;
    case RunResult::kNotStarted:
      status("No se pudo iniciar el procesador de textos (LibreOffice)");
      return {};
    case RunResult::kTimedOut:
      status(std::string("El procesador de textos no terminó la conversión a PDF en "_l1) +
             std::to_string(seconds) + " segundos");
      return {};
    case RunResult::kFailed:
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
