#include "platform/suite_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

// Only a regular file (or a link to one) counts as an existing file; a name
// that is not there as written is matched name by name without regard to
// case; every refusal says why.
TEST_F(SuitePath, ExistingSuiteFileIsARegularFileFoundWithoutRegardToCase) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "Conf" / "SUB");
  std::ofstream(dir / "Conf" / "kex.ini") << "moneda=peso\n";
  std::ofstream(dir / "Conf" / "SUB" / "NOTAS.TXT") << "nota\n";
  std::ofstream(dir / "Conf" / "Doble.txt") << "1";
  std::ofstream(dir / "Conf" / "DOBLE.TXT") << "2";
  std::filesystem::create_symlink(dir / "Conf" / "kex.ini", dir / "Conf" / "enlace.ini");
  std::filesystem::create_symlink(dir / "Conf" / "falta.ini", dir / "Conf" / "roto.ini");
  std::filesystem::create_symlink("bucle_b", dir / "Conf" / "bucle_a");
  std::filesystem::create_symlink("bucle_a", dir / "Conf" / "bucle_b");
  ASSERT_EQ(mkfifo((dir / "Conf" / "tubo").c_str(), 0600), 0);
  Config::global().set("DRIVE_K", dir.path().string());
  struct Case {
    const char* name;
    std::optional<std::filesystem::path> want;
    const char* reason;  // words of the reason when refused
  } cases[] = {
      {"k:\\Conf\\kex.ini", dir / "Conf/kex.ini", ""},
      {"k:\\conf\\KEX.INI", dir / "Conf/kex.ini", ""},
      {"k:conf\\sub\\notas.txt", dir / "Conf/SUB/NOTAS.TXT", ""},
      {"k:Conf/enlace.ini", dir / "Conf/enlace.ini", ""},
      {"k:\\Conf", std::nullopt, "es una carpeta"},
      {"k:\\Conf\\otro.ini", std::nullopt, "No existe el archivo"},
      {"k:\\Conf\\roto.ini", std::nullopt, "No existe el archivo"},  // a link to nothing
      {"k:\\Conf\\tubo", std::nullopt, "No es un archivo"},          // a reader would wait
      {"k:\\Conf\\bucle_a", std::nullopt, "No se pudo leer"},        // there, but unreadable
      {"k:\\conf\\doble.txt", std::nullopt, "DOBLE.TXT"},            // two candidates
      {"q:\\conf\\kex.ini", std::nullopt, "DRIVE_Q"},                // unmapped drive
      {"", std::nullopt, "Falta el nombre"},
  };
  for (const auto& c : cases) {
    const Result<std::filesystem::path> found = existingSuiteFile(c.name);
    if (c.want) {
      EXPECT_TRUE(found.ok() && *found == *c.want) << c.name << ": " << found.reason();
    } else {
      EXPECT_FALSE(found.ok()) << c.name;
      EXPECT_NE(found.reason().find(c.reason), std::string::npos)
          << c.name << ": " << found.reason();
    }
  }
  // A file still to be written keeps the rest of its name as given.
  const auto to_write = diskPath("k:\\CONF\\Nuevo\\Salida.TXT");
  ASSERT_TRUE(to_write.ok());
  EXPECT_EQ(*to_write, dir / "Conf/Nuevo/Salida.TXT");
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
