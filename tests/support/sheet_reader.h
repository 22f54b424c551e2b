// Outside readers for the conformance tests: what a program we did not write
// makes of our files, through tests/tools/sheetread (see its --help for the
// readers, the options and what each reader does differently).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kex::test {

// The CSV that `sheetread OPTIONS FILE READER` prints (-t: typed cells,
// n:3 s:AB d:2025-07-01 b:TRUE e:#N/A). When the reader fails the result is
// "sheetread failed (STATUS): MESSAGE", so that a comparison shows why.
std::string readSheet(const std::filesystem::path& file, const std::string& reader,
                      const std::string& options = "-t");
// The same, one vector of cells per row (quoted cells unquoted).
std::vector<std::vector<std::string>> readSheetRows(const std::filesystem::path& file,
                                                    const std::string& reader,
                                                    const std::string& options = "-t");

// The node_modules folder that holds the npm readers (sheetjs, dbffile),
// for tests that run a script of their own with them (NODE_PATH).
std::string readerNodeModules();

// Empty when the reader is installed, else the reason it cannot run (asked
// once per reader and process).
const std::string& readerMissing(const std::string& reader);
// KEX_REQUIRE_READERS is set (the test script sets it): a missing reader
// fails the test instead of skipping it.
bool readersRequired();

// Skips the current test, naming the reader, when the reader is not
// installed; fails it instead under KEX_REQUIRE_READERS.
#define KEX_REQUIRE_READER(reader)                                              \
  do {                                                                          \
    const std::string& kex_missing_ = ::kex::test::readerMissing(reader);       \
    if (!kex_missing_.empty()) {                                                \
      if (::kex::test::readersRequired()) FAIL() << kex_missing_;               \
      GTEST_SKIP() << kex_missing_ << " (scripts/install-deps.sh installs it)"; \
    }                                                                           \
  } while (false)

}  // namespace kex::test
