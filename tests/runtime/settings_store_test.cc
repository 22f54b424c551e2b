/*
 * Checks the settings store at three levels: one line parsed, a whole text or file loaded, and
 * single settings set and read back. Parsing keeps the case of name and value, while text read
 * back through getLocals is in upper case and its name matches in any case. The loaders return how
 * many settings they accepted, so the counts also prove that bad lines were skipped. The store is
 * shared by the whole process and has to be emptied around each test.
 */
#include "base/settings_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/latin1.h"
#include "support/test_support.h"

namespace kex {
namespace {

using namespace kex::literals;

class SettingsStore : public ::testing::Test {
 protected:
  // Cleared on both sides: before, against settings left by other tests, and after, so that none
  // are left to them.
  void SetUp() override { clearLocals(); }
  void TearDown() override { clearLocals(); }
};

void writeFile(const std::filesystem::path& p, std::string_view content) {
  std::ofstream(p, std::ios::binary) << content;
}

// The first "=" splits the line, so "c = x = y" gives the value "x = y". Blanks and tabs around
// both parts go. A name needs at least one character and takes ASCII letters, digits and "_", with
// a digit allowed in front; a value may be empty.
TEST_F(SettingsStore, ParsesALine) {
  struct Case {
    const char* line;
    std::optional<std::pair<std::string, std::string>> want;
  } cases[] = {
      {"a=1", std::pair{"a", "1"}},
      {"c = x = y", std::pair{"c", "x = y"}},
      {"  printer =  lpt2  ", std::pair{"printer", "lpt2"}},
      {"KEY_2=", std::pair{"KEY_2", ""}},
      {"9lives=x", std::pair{"9lives", "x"}},
      {"\tk\t=\tv\t", std::pair{"k", "v"}},
      {"=2", std::nullopt},
      {"b", std::nullopt},
      {"", std::nullopt},
      {"   =x", std::nullopt},
      {"two words=x", std::nullopt},
      {"a-b=x", std::nullopt},
      {"cl\xE1ve=x", std::nullopt},
      {"# comment=x", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseSettingsLine(c.line), c.want) << c.line;
  }
}

TEST_F(SettingsStore, LoadsTheValidLinesOnly) {
  test::TempDir dir;
  writeFile(dir / "kex.ini",
            "a=1\r\n=2\r\nb\r\nc = x = y\r\nprinter = lpt2\n"
            "junk line\n\x01\x02=\xFF\n  ruta = c:\\Suite\\Datos \n"
            "nombre=Se\xF1or \xE1vila\rlast=no newline");
  // Six of ten lines count: a, c, printer, ruta, nombre and last. A lone carriage return ends a
  // line too, which is what separates nombre from last.
  EXPECT_EQ(loadLocals(dir / "kex.ini"), 6);
  EXPECT_EQ(getLocals("a"), Value("1"));
  EXPECT_EQ(getLocals("c"), Value("X = Y"));
  EXPECT_EQ(getLocals("PRINTER"), Value("LPT2"));
  EXPECT_EQ(getLocals("printer"), Value("LPT2"));
  EXPECT_EQ(getLocals("Ruta"), Value("C:\\SUITE\\DATOS"));
  // Upper case covers the Latin-1 letters: F1 becomes D1 and E1 becomes C1.
  EXPECT_EQ(getLocals("nombre"), Value("SE\xD1OR \xC1VILA"));
  EXPECT_EQ(getLocals("last"), Value("NO NEWLINE"));
  EXPECT_EQ(getLocals("b"), Value(""));
  EXPECT_EQ(getLocals("never"), Value(""));
}

TEST_F(SettingsStore, ReadsLongLinesInPiecesOf254) {
  // A 300-character line: its first 254 characters are one setting, the
  // rest is read as a line of its own.
  const std::string first = "long=" + std::string(249, 'v');
  ASSERT_EQ(first.size(), kSettingsPiece);
  const std::string rest = "tail=" + std::string(41, 'w');
  // "long=" and 249 characters fill the 254 of the first piece; the other 46 start with "tail="
  // and so make a second setting, and next is the third.
  EXPECT_EQ(loadLocalsText(first + rest + "\nnext=1\n"), 3);
  EXPECT_EQ(getLocals("long").text(), std::string(249, 'V'));
  EXPECT_EQ(getLocals("tail").text(), std::string(41, 'W'));
  EXPECT_EQ(getLocals("next"), Value("1"));

  // A line of exactly 254 characters is whole.
  clearLocals();
  EXPECT_EQ(loadLocalsText(first + "\nnext=2"), 2);
  EXPECT_EQ(getLocals("next"), Value("2"));

  // A value cut in the middle: the rest has no "=" and is skipped.
  clearLocals();
  EXPECT_EQ(loadLocalsText("k=" + std::string(400, 'x')), 1);
  // The first piece holds "k=" and 252 characters; the other 148 are dropped.
  EXPECT_EQ(getLocals("k").text().size(), 252u);

  // A 2.5 MB line of 10,000 pieces, each a setting of its own, then a line
  // after it: every piece is cut where the one before ends.
  clearLocals();
  std::string line;
  for (int i = 0; i < 10000; ++i) {
    std::string piece = "k" + std::to_string(i) + "=";
    // Padding to the full piece puts each new name exactly at a cut; a cut off by one would spoil
    // the names that follow.
    piece.resize(kSettingsPiece, 'z');
    line += piece;
  }
  EXPECT_EQ(loadLocalsText(line + "\r\nafter=1"), 10001);
  // "k9999=" takes 6 of the 254 characters, leaving 248 for the value.
  EXPECT_EQ(getLocals("k9999").text().size(), kSettingsPiece - 6);
  EXPECT_EQ(getLocals("after"), Value("1"));
}

TEST_F(SettingsStore, SetAndGet) {
  EXPECT_TRUE(setLocals("Moneda", Value("peso")));
  EXPECT_EQ(getLocals("MONEDA"), Value("PESO"));
  EXPECT_TRUE(setLocals("moneda", Value("d\xF3lar")));  // replaces, any case
  EXPECT_EQ(getLocals("Moneda"), Value("D\xD3LAR"));
  // Numbers and dates keep their kind; only text is changed to upper case.
  EXPECT_TRUE(setLocals("tasa", Value(1.5)));  // other kinds unchanged
  EXPECT_EQ(getLocals("tasa"), Value(1.5));
  EXPECT_TRUE(setLocals("desde", Value(Date::fromCivil(2025, 7, 1))));
  EXPECT_EQ(getLocals("desde"), Value(Date::fromCivil(2025, 7, 1)));
  // Names follow the same rule as in a file, and a refused one stores nothing.
  EXPECT_FALSE(setLocals("no valid", Value("x")));
  EXPECT_FALSE(setLocals("", Value("x")));
  EXPECT_EQ(getLocals("no valid"), Value(""));
}

TEST_F(SettingsStore, AMissingFileLoadsNothing) {
  test::TempDir dir;
  EXPECT_EQ(loadLocals(dir / "missing.ini"), 0);
  EXPECT_EQ(loadLocals(dir.path()), 0);  // a folder
}

}  // namespace
}  // namespace kex
