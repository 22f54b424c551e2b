#include "platform/core_dumps.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace kex::platform {
namespace {

// In a child, so that the test process keeps its own dumps: once kept out,
// a crash writes no core (the kernel says so in the wait status) and the
// setting holds.
TEST(CoreDumps, AProcessHoldingSecretsDumpsNoCore) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    keepSecretsOutOfCoreDumps();
    keepSecretsOutOfCoreDumps();
    if (!secretsKeptOutOfCoreDumps()) _exit(3);
    signal(SIGQUIT, SIG_DFL);
    raise(SIGQUIT);  // a signal whose default action dumps core
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGQUIT);
  EXPECT_FALSE(WCOREDUMP(status));
}

}  // namespace
}  // namespace kex::platform
