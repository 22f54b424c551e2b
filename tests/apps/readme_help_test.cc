// The README shows both programs' --help as they print it.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kex {
namespace {

// The fenced block of the README that begins with the line "$ <command>",
// without that line; empty when there is none.
std::string readmeBlock(const std::string& command) {
  const std::string readme = test::readFile(KEX_README);
  const std::string start = "```\n$ " + command + "\n";
  const std::size_t at = readme.find(start);
  if (at == std::string::npos) return {};
  const std::size_t from = at + start.size();
  const std::size_t end = readme.find("```\n", from);
  return end == std::string::npos ? std::string() : readme.substr(from, end - from);
}

TEST(Readme, ShowsTheHelpOfBothProgramsAsTheyPrintIt) {
  const struct {
    const char* command;
    const char* program;
  } programs[] = {{"afixcdl1 --help", AFIXCDL1_PATH}, {"kex --help", KEX_CLI_PATH}};
  for (const auto& p : programs) {
    SCOPED_TRACE(p.command);
    std::string printed;
    ASSERT_EQ(test::runCommand(std::string("'") + p.program + "' --help </dev/null", &printed), 0);
    const std::string shown = readmeBlock(p.command);
    ASSERT_FALSE(shown.empty()) << "no block beginning with \"$ " << p.command << "\"";
    EXPECT_EQ(shown, printed);
  }
}

}  // namespace
}  // namespace kex
