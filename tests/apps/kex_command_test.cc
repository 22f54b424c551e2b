// The built kex program, run as a user runs it.
#include <gtest/gtest.h>

#include <fstream>

#include "support/test_support.h"

namespace kex {
namespace {

std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

TEST(KexCommand, RunsAScriptAndReportsTheFailingLine) {
  test::TempDir dir;
  {
    std::ofstream script(dir / "demo.kex");
    script << "# a grid of values\n"
              "a = xarray 3 2\n"
              "xset a 1 1 \"a\xC3\xB1o\"\n"
              "? xget a 1 1\n"
              "nosuch 1\n"
              "? \"fin\"\n";
  }
  std::string out;
  const int status =
      test::runCommand(std::string(KEX_CLI_PATH) + " run " + quoted(dir / "demo.kex") + " 2>" +
                           quoted(dir / "err.txt"),
                       &out);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "a\xC3\xB1o\nfin\n");
  EXPECT_EQ(test::readFile(dir / "err.txt"),
            (dir / "demo.kex").string() + ":5: unknown procedure: nosuch\n");
}

TEST(KexCommand, AScriptThatCannotBeReadFails) {
  test::TempDir dir;
  std::string out;
  EXPECT_EQ(test::runCommand(std::string(KEX_CLI_PATH) + " run " + quoted(dir.path()) + " 2>" +
                                 quoted(dir / "err.txt"),
                             &out),
            1);
  EXPECT_EQ(test::readFile(dir / "err.txt"),
            "kex: cannot open " + dir.path().string() + ": it is a folder\n");
  EXPECT_EQ(
      test::runCommand(
          std::string(KEX_CLI_PATH) + " run " + quoted(dir / "missing.kex") + " 2>/dev/null", &out),
      1);
}

TEST(KexCommand, ScriptFromStandardInputCallAndList) {
  test::TempDir dir;
  std::string out;
  EXPECT_EQ(
      test::runCommand(
          "printf '? 2.50\\n? {2025-07-01}\\n' | " + std::string(KEX_CLI_PATH) + " run -", &out),
      0);
  EXPECT_EQ(out, "2.5\n01/07/25\n");
  EXPECT_EQ(test::runCommand(std::string(KEX_CLI_PATH) + " call xarray 2 2", &out), 0);
  EXPECT_EQ(out, "(array)\n");
  EXPECT_EQ(test::runCommand(std::string(KEX_CLI_PATH) + " list", &out), 0);
  EXPECT_NE(out.find("xarray\n"), std::string::npos);
  EXPECT_EQ(test::runCommand(std::string(KEX_CLI_PATH) + " call nosuch 2>/dev/null", &out), 1);
  EXPECT_EQ(test::runCommand(std::string(KEX_CLI_PATH) + " frobnicate 2>/dev/null", &out), 2);
}

}  // namespace
}  // namespace kex
