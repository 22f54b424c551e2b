// The repair program started as an operator starts it, without a terminal:
// what it says about its settings and its database before any work.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/test_support.h"

namespace kex::test {
namespace {

struct Started {
  int status = -1;
  std::string output;  // standard output and standard error
};

// Runs afixcdl1 --console in `folder` with no terminal; `env` goes before
// the command ("KORVANE_CONF=... ").
Started start(const std::filesystem::path& folder, const std::string& env) {
  Started s;
  s.status = runCommand("cd '" + folder.string() + "' && env -u KORVANE_CONF " + env + " '" +
                            KEX_AFIXCDL1 + "' --console </dev/null 2>&1",
                        &s.output);
  return s;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// No database in the folder: the run says which one it did not find, and
// creates none. The settings file's warnings come first, once each.
TEST(ProgramStart, NamesTheMissingDatabaseAfterTheSettingsWarnings) {
  TempDir dir;
  const auto conf = dir / "korvane.conf";
  std::ofstream(conf) << "DefaultUser=ana\nsin igual\nDefaultPassword=p\n";
  ::chmod(conf.c_str(), 0644);
  const Started s = start(dir.path(), "");
  EXPECT_NE(s.status, 0);
  EXPECT_EQ(occurrences(s.output, "korvane.conf:2: no tiene la forma clave=valor"), 1u) << s.output;
  EXPECT_EQ(occurrences(s.output, "guarda una clave secreta y otros usuarios pueden leerlo"), 1u)
      << s.output;
  EXPECT_NE(s.output.find("Database not found: " + (dir / "korvane.db").string() + "."),
            std::string::npos)
      << s.output;
  EXPECT_FALSE(std::filesystem::exists(dir / "korvane.db"));
}

// KORVANE_CONF naming a file that is missing, or one far too large: the
// program says so and stops before it looks for a database.
TEST(ProgramStart, RefusedSettingsFileStops) {
  TempDir dir;
  const auto big = dir / "big.conf";
  {
    std::ofstream out(big);
    out << "DefaultUser=" << std::string(3 << 20, 'x') << "\n";
  }
  const struct {
    std::string conf;
    std::string says;
  } cases[] = {
      {(dir / "falta.conf").string(), "no existe el archivo o la carpeta"},
      {big.string(), "supera 1 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conf);
    const Started s = start(dir.path(), "KORVANE_CONF='" + c.conf + "'");
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.output.find(c.conf), std::string::npos) << s.output;
    EXPECT_NE(s.output.find(c.says), std::string::npos) << s.output;
    EXPECT_EQ(s.output.find("Database not found"), std::string::npos) << s.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "korvane.db"));
  }
}

}  // namespace
}  // namespace kex::test
