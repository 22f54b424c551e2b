// The runtime's procedures reached by name through the kex command.
#include <gtest/gtest.h>

#include <fstream>

#include "support/test_support.h"

namespace kex {
namespace {

TEST(KexCommand, RunsTheRuntimeProcedures) {
  test::TempDir dir;
  std::ofstream(dir / "kex.ini") << "printer = lpt2\nc = x = y\n=2\n";
  std::ofstream(dir / "s.kex") << "? dateToText {2025-07-01} 4 \"-\"\n"
                                  "? dateToText {2025-07-01}\n"
                                  "d = dateFromText \"DMY\" \"01/07/40\"\n"
                                  "? dateToText d 0\n"
                                  "? loadLocals \"kex.ini\"\n"
                                  "? getLocals \"PRINTER\"\n"
                                  "? getLocals \"c\"\n"
                                  "? msgnw 5\n"
                                  "? HL2 7\n";
  std::string out;
  const int status = test::runCommand(
      "cd '" + dir.path().string() + "' && '" KEX_CLI_PATH "' run s.kex 2>err.txt </dev/null",
      &out);
  EXPECT_EQ(status, 0) << test::readFile(dir / "err.txt");
  EXPECT_EQ(out, "01-07-2025\n01/07/25\n1940/07/01\n2\nLPT2\nX = Y\n0\n.F.\n");
  // The status line of a run without a terminal: one line on stderr.
  EXPECT_EQ(test::readFile(dir / "err.txt"), "      5.00\n");
}

}  // namespace
}  // namespace kex
