#include "files/commands.h"

#include <filesystem>

#include "base/latin1.h"
#include "platform/process.h"
#include "platform/suite_path.h"
#include "runtime/ui.h"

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
  platform::ProgramStart start;
  for (const auto& w : *words) start.args.push_back(latin1ToUtf8(w));
  const platform::ProgramResult result = platform::runProgram(start);
  switch (result.outcome) {
    case platform::ProgramResult::Outcome::kExited:
      return result.code;
    case platform::ProgramResult::Outcome::kSignaled:
      return 128 + result.code;
    default:
      return -1;
  }
}

int xShellOpen(std::string_view name) {
  const auto path = kex::suitePath(name);
  std::error_code ec;
  if (!path || !std::filesystem::exists(*path, ec)) return 0;
  return kex::ui::current().openDocument(path->string()) ? 1 : 0;
}

}  // namespace kex::util
