#include "platform/suite_path.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/config.h"
#include "base/settings_store.h"
#include "runtime/registry.h"
#include "support/test_support.h"

namespace kex {
namespace {

class SuitePath : public ::testing::Test {
 protected:
  void SetUp() override { Config::global().clear(); }
  void TearDown() override {
    Config::global().clear();
    clearLocals();
  }
};

TEST_F(SuitePath, MapsSeparatorsDrivesAndLatin1) {
  Config::global().set("DRIVE_D", "/srv/suite");
  struct Case {
    const char* name;
    std::optional<std::filesystem::path> want;
  } cases[] = {
      {"kex.ini", "kex.ini"},
      {"datos\\kex.ini", "datos/kex.ini"},
      {" datos/kex.ini ", "datos/kex.ini"},
      {"d:\\datos\\kex.ini", "/srv/suite/datos/kex.ini"},
      {"D:kex.ini", "/srv/suite/kex.ini"},
      {"a\xF1o.ini", "a\xC3\xB1o.ini"},
      {"c:\\kex.ini", std::nullopt},  // no DRIVE_C: missing
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(suitePath(c.name), c.want) << c.name;
}

// Only a regular file (or a link to one) counts as an existing file; the
// path given back is the mapped one.
TEST_F(SuitePath, ExistingSuiteFileIsARegularFile) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "conf");
  std::ofstream(dir / "conf" / "kex.ini") << "moneda=peso\n";
  std::filesystem::create_symlink(dir / "conf" / "kex.ini", dir / "conf" / "enlace.ini");
  std::filesystem::create_symlink(dir / "conf" / "falta.ini", dir / "conf" / "roto.ini");
  Config::global().set("DRIVE_K", dir.path().string());
  struct Case {
    const char* name;
    std::optional<std::filesystem::path> want;
  } cases[] = {
      {"k:\\conf\\kex.ini", dir / "conf/kex.ini"},
      {"k:conf/enlace.ini", dir / "conf/enlace.ini"},
      {"k:\\conf", std::nullopt},            // a folder
      {"k:\\conf\\otro.ini", std::nullopt},  // missing
      {"k:\\conf\\roto.ini", std::nullopt},  // a link to nothing
      {"q:\\conf\\kex.ini", std::nullopt},   // unmapped drive
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(existingSuiteFile(c.name), c.want) << c.name;
}

TEST_F(SuitePath, LoadLocalsReadsASuiteFileName) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "conf");
  std::ofstream(dir / "conf" / "kex.ini") << "moneda=peso\n";
  Config::global().set("DRIVE_K", dir.path().string());
  Args args({Value("k:\\conf\\kex.ini")});
  EXPECT_EQ(Registry::global().call("loadLocals", args), Value(1));
  EXPECT_EQ(getLocals("MONEDA"), Value("PESO"));
  Args unmapped({Value("q:\\conf\\kex.ini")});
  EXPECT_EQ(Registry::global().call("loadLocals", unmapped), Value(0));
}

}  // namespace
}  // namespace kex
