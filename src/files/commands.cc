#include "files/commands.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

#include "base/latin1.h"
#include "platform/suite_path.h"
#include "runtime/ui.h"

extern char** environ;

namespace kex::util {

std::optional<std::vector<std::string>> splitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = line.find(c, i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      word.append(line.substr(i + 1, close - i - 1));
      in_word = true;
      i = close;
    } else if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

int xrun(std::string_view command_line) {
  const auto words = splitCommandLine(command_line);
  if (!words || words->empty()) return -1;
  std::vector<std::string> utf8;
  for (const auto& w : *words) utf8.push_back(latin1ToUtf8(w));
  std::vector<char*> argv;
  for (auto& w : utf8) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int xShellOpen(std::string_view name) {
  const auto path = kex::suitePath(name);
  std::error_code ec;
  if (!path || !std::filesystem::exists(*path, ec)) return 0;
  return kex::ui::current().openDocument(path->string()) ? 1 : 0;
}

}  // namespace kex::util
