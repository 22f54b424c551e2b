#include "runtime/program_settings.h"

#include <unistd.h>

#include <string>

#include "base/config.h"

namespace kex {

void loadProgramSettings() {
  static bool warned = false;
  const std::vector<std::string>& warnings = Config::global().warnings();
  if (warned) return;
  warned = true;
  for (const std::string& w : warnings) {
    // The text is ASCII around the file's name, which is written as the
    // system gave it.
    const std::string line = w + "\n";
    if (::write(STDERR_FILENO, line.data(), line.size()) < 0) break;
  }
}

}  // namespace kex
