/*
 * Splits a Latin-1 command line into words, runs the program they name and waits for it, or hands
 * an existing file to the desktop. The inner helpers pass failures up as a Result or Status
 * without reporting them; the two public calls at the end report and reduce the outcome to an int.
 * Words stay Latin-1 through splitting, become UTF-8 for the process call, and return to Latin-1
 * in messages.
 */
#include "files/commands.h"

#include <filesystem>

#include "base/latin1.h"
#include "base/status.h"
#include "platform/file_messages.h"
#include "platform/process.h"
#include "platform/suite_path.h"
#include "runtime/failure_report.h"
#include "runtime/ui.h"

namespace kex::util {

std::optional<std::vector<std::string>> splitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"' || c == '\'') {
      // Only the same quote character closes the run, so the other kind inside it is plain text;
      // a"b c"d gives the single word ab cd.
      const std::size_t close = line.find(c, i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      word.append(line.substr(i + 1, close - i - 1));
      // Set even when nothing was appended, since this flag, not the word's length, decides
      // whether a word is stored.
      in_word = true;
      i = close;
    } else if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before reuse.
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

namespace {

using namespace kex::literals;

// The program a command's first word names: a word with a folder in it is
// a suite path, found on the disk without regard to case (and a drive
// letter mapped); a bare name is left for the search of PATH.
Result<std::string> programOf(const std::string& word) {
  if (word.find_first_of("/\\") == std::string::npos) return latin1ToUtf8(word);
  auto path = kex::diskPath(word);
  if (!path) return path.status();
  return path->string();
}

Result<platform::ProgramStart> commandOf(std::string_view command_line) {
  const auto words = splitCommandLine(command_line);
  if (!words) {
    return Status(FailureKind::kInvalid,
                  "La orden deja abiertas unas comillas: " + std::string(command_line));
  }
  // A blank line splits into no words, and front() below needs one.
  if (words->empty()) return Status(FailureKind::kInvalid, "Falta la orden a ejecutar");
  auto program = programOf(words->front());
  if (!program) return program.status();
  platform::ProgramStart start;
  start.args.push_back(std::move(program).value());
  // Arguments are only re-encoded; a path among them is not looked up on the disk.
  for (std::size_t i = 1; i < words->size(); ++i) start.args.push_back(latin1ToUtf8((*words)[i]));
  return start;
}

// The exit status as xrun gives it, or why there is none.
Result<int> runCommand(std::string_view command_line) {
  const auto start = commandOf(command_line);
  if (!start) return start.status();
  const platform::ProgramResult result = platform::runProgram(*start);
  const std::string program = utf8ToLatin1(start->args.front());
  switch (result.outcome) {
    case platform::ProgramResult::Outcome::kExited:
      return result.code;
    case platform::ProgramResult::Outcome::kSignaled:
      // Signal 9 gives 137, which a program exiting with 137 would give too.
      return 128 + result.code;
    case platform::ProgramResult::Outcome::kNotStarted:
      return Status(FailureKind::kNotFound,
                    "No se pudo ejecutar " + program + ": " + utf8ToLatin1(result.reason));
    default:
      return Status(FailureKind::kIo, std::string("Se perdió la espera de "_l1) + program + ": " +
                                          utf8ToLatin1(result.reason));
  }
}

Status openWithDesktop(std::string_view name) {
  const auto path = kex::diskPath(name);
  if (!path) return path.status();
  std::error_code ec;
  // With ec this does not throw; a failed check counts as a missing file.
  if (!std::filesystem::exists(*path, ec)) {
    return Status(FailureKind::kNotFound, platform::msg::fileMissing(*path));
  }
  if (!kex::ui::current().openDocument(path->string())) {
    return Status(FailureKind::kUnsupported,
                  "El escritorio no pudo abrir " + utf8ToLatin1(path->string()));
  }
  return {};
}

}  // namespace

int xrun(std::string_view command_line) {
  const Result<int> status = runCommand(command_line);
  reportFailure(status.status());
  // -1 also covers a lost wait, so it does not prove that nothing ran.
  return status ? *status : -1;
}

int xShellOpen(std::string_view name) {
  const Status opened = openWithDesktop(name);
  reportFailure(opened);
  return opened.ok() ? 1 : 0;
}

}  // namespace kex::util
