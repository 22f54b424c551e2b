#include "runtime/console_programs.h"

#include <cstdlib>

#include "platform/process.h"

namespace kex::ui {
namespace {

std::string terminalEditor() {
  const char* visual = std::getenv("VISUAL");
  const char* editor = visual && *visual ? visual : std::getenv("EDITOR");
  return editor && *editor ? editor : "vi";
}

}  // namespace

bool editInTerminal(const std::string& path) {
  // The editor shares our terminal, and the caller holds until it ends,
  // however it ends.
  const platform::ProgramResult r =
      platform::runProgram(platform::ProgramStart({terminalEditor(), path}));
  return r.wasStarted() && r.outcome != platform::ProgramResult::Outcome::kLost;
}

bool openWithDesktop(const std::string& path) {
  // xdg-open hands the file to the desktop's application for it and ends;
  // its exit status says whether it could.
  return platform::runProgram(platform::ProgramStart({"xdg-open", path})).exitedWith(0);
}

}  // namespace kex::ui
