// The settings load that both programs start with: a process whose
// settings name a password, a secret or a key keeps out of core dumps.
#include "runtime/program_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/config.h"
#include "platform/core_dumps.h"

namespace kex {
namespace {

// Loads the settings text in a child process (the dump setting cannot be
// undone) and exits with 0 when the child then keeps out of core dumps.
void loadInAChild(const char* settings) {
  Config::global().loadText(settings, "korvane.conf");
  loadProgramSettings();
  std::_Exit(platform::secretsKeptOutOfCoreDumps() ? 0 : 1);
}

TEST(ProgramSettingsDeathTest, ASecretInTheSettingsKeepsTheProcessOutOfCoreDumps) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* settings : {"DefaultPassword=s3creto\n", "sqlpassword = x\n",
                               "CfeKey=0123456789abcdef\n", "MAIL_OFICINA_SECRET=\n"}) {
    SCOPED_TRACE(settings);
    EXPECT_EXIT(loadInAChild(settings), testing::ExitedWithCode(0), "");
  }
  EXPECT_EXIT(loadInAChild("DefaultUser=ana\nDRIVE_F=/srv/suite\n"), testing::ExitedWithCode(1),
              "");
}

}  // namespace
}  // namespace kex
