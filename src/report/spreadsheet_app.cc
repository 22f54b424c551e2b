/*
 * Finds the spreadsheet program, starts it on a workbook file and creates the folder for such a
 * file. The functions of an opener installed with setWorkbookOpener come first: each one that is
 * set replaces the built-in step. Otherwise spreadsheetCommand works out the command anew on each
 * call and startDetached runs it with the file as last argument.
 */
#include "report/spreadsheet_app.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/config.h"
#include "base/error.h"

extern char** environ;

namespace kex::report {

namespace {

bool executable(const std::filesystem::path& p) {
  // Directories can pass the X_OK test as well, since for them it means search permission, so they
  // are ruled out separately.
  return ::access(p.c_str(), X_OK) == 0 && !std::filesystem::is_directory(p);
}

// The program as execvp would find it, or none.
std::optional<std::string> findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    if (executable(name)) return name;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty entry in PATH stands for the current directory.
    if (folder.empty()) folder = ".";
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (executable(candidate)) return candidate.string();
  }
  return std::nullopt;
}

WorkbookOpener& installedOpener() {
  static WorkbookOpener opener;
  return opener;
}

}  // namespace

std::optional<std::vector<std::string>> spreadsheetCommand() {
  std::vector<std::string> words;
  std::istringstream setting(Config::global().getOr("SpreadsheetApp", ""));
  // The setting is split at whitespace and quotes have no meaning: "app --new" gives the program
  // and one argument.
  for (std::string w; setting >> w;) words.push_back(w);
  if (words.empty()) words.push_back("xdg-open");
  auto program = findProgram(words[0]);
  if (!program) return std::nullopt;
  words[0] = *program;
  return words;
}

bool startDetached(const std::vector<std::string>& command, const std::filesystem::path& file) {
  std::vector<std::string> args = command;
  args.push_back(file.string());
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must be complete before this loop and
  // unchanged after it.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The child starts the program in a session of its own and ends at once,
  // so the program is nobody's child to wait for and leaves no zombie.
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::setsid();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t program = 0;
    const int rc = posix_spawn(&program, argv[0], &files, nullptr, argv.data(), environ);
    ::_exit(rc == 0 ? 0 : 1);
  }
  int status = 0;
  // A signal can interrupt the wait, which is then taken up again.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // True means that the program was started, not that it could read the file.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
  if (!std::filesystem::is_directory(base)) base = ".";
  std::string pattern = (base / "kex-report-XXXXXX").string();
  // mkdtemp writes the final name over the six X in the string itself, so pattern holds the real
  // path afterwards.
  if (!::mkdtemp(pattern.data())) {
    throw Error(ErrorKind::kIo, "No se puede crear una carpeta temporal en " + base.string() +
                                    ": " + std::strerror(errno));
  }
  return pattern;
}

}  // namespace kex::report
