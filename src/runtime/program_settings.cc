#include "runtime/program_settings.h"

#include <unistd.h>

#include <string>

#include "base/config.h"
#include "platform/core_dumps.h"

namespace kex {

bool settingsHoldASecret() {
  // The names only: reading the values would make one more copy of each.
  for (const std::string& key : Config::global().keys()) {
    if (Config::isSecretKey(key)) return true;
  }
  return false;
}

void loadProgramSettings() {
  static bool warned = false;
  const std::vector<std::string>& warnings = Config::global().warnings();
  if (settingsHoldASecret()) platform::keepSecretsOutOfCoreDumps();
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
