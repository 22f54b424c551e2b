// The program's settings: korvane.conf and the KORVANE_<KEY> overrides.
#include "base/config.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "base/error.h"
#include "support/test_support.h"

namespace kex::test {
namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
};

std::filesystem::path writeFile(const TempDir& dir, const std::string& text) {
  const auto file = dir / "korvane.conf";
  std::ofstream(file, std::ios::binary) << text;
  ::chmod(file.c_str(), 0600);
  return file;
}

// A value reads the same from the file and from the environment: edge
// blanks dropped, a value in double quotes kept as written.
TEST(Config, FileAndEnvironmentReadAValueAlike) {
  struct Case {
    const char* written;
    const char* value;
  } cases[] = {
      {" abcd", "abcd"}, {"abcd \t", "abcd"},  {"\" abcd\"", " abcd"}, {"\"a b \"", "a b "},
      {" \"\" ", ""},    {"a\"b\"", "a\"b\""}, {"\"", "\""},           {"x=y;z", "x=y;z"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Config file;
    file.load(writeFile(dir, std::string("DefaultPassword=") + c.written + "\r\n"));
    EXPECT_EQ(file.get("defaultpassword"), c.value);
    ScopedEnv env("KORVANE_DEFAULTPASSWORD", c.written);
    EXPECT_EQ(Config().get("DefaultPassword"), c.value);
  }
}

// A file that is named and missing, or too large, stops whoever reads a
// setting; the settings loaded before stay.
TEST(Config, RefusedFilesSayWhy) {
  TempDir dir;
  const auto missing = dir / "otro.conf";
  {
    ScopedEnv env("KORVANE_CONF", missing.string());
    Config c;
    try {
      c.get("DefaultDataSource");
      FAIL() << "a missing named file was read";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("no existe"), std::string::npos) << e.what();
    }
    EXPECT_THROW(c.get("DefaultDataSource"), Error);  // and again: no fallback
  }
  Config c;
  c.load(writeFile(dir, "DefaultUser=ana\n"));
  const auto big = dir / "big.conf";
  {
    std::ofstream out(big, std::ios::binary);
    out << "DefaultUser=";
    out << std::string(Config::kMaxFileSize, 'x') << "\n";
  }
  try {
    c.load(big);
    FAIL() << "a file over the limit was read";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("MiB"), std::string::npos) << e.what();
  }
  EXPECT_EQ(c.get("DefaultUser"), "ana");
  // The default file may be missing: an empty configuration.
  Config none;
  none.load(dir / "korvane-none.conf");
  EXPECT_EQ(none.get("DefaultUser"), std::nullopt);
}

}  // namespace
}  // namespace kex::test
