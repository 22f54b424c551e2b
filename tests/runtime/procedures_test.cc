// The runtime's procedures through the registry, as `kex call` reaches them.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "base/settings_store.h"
#include "runtime/registry.h"
#include "scripted_fixture.h"
#include "support/procedure_call.h"
#include "support/test_support.h"

namespace kex {
namespace {

using test::callProcedure;

// The settings are shared by the whole process, so each test here empties them before the base
// class puts the previous adapter back.
class Procedures : public test::ScriptedUiTest {
 protected:
  void TearDown() override {
    clearLocals();
    ScriptedUiTest::TearDown();
  }
};

TEST_F(Procedures, AreRegisteredByName) {
  for (const char* name :
       {"msgnw", "dateFromText", "dateToText", "loadLocals", "setLocals", "getLocals", "HL2"}) {
    EXPECT_NE(Registry::global().find(name), nullptr) << name;
  }
  // The registry finds a name without regard to case.
  EXPECT_NE(Registry::global().find("GETLOCALS"), nullptr);
}

TEST_F(Procedures, MsgnwShowsAndReturnsZero) {
  EXPECT_EQ(callProcedure("msgnw", {Value(5)}), Value(0));
  ASSERT_EQ(ui().statuses().size(), 1u);
  EXPECT_EQ(ui().statuses()[0], "      5.00");
}

// Pins what each argument means by its position: a format or separator that is left out or false
// takes the default, while 0 is a format of its own.
TEST_F(Procedures, DateConversionsKeepThePositionalContract) {
  const Value july(Date::fromCivil(2025, 7, 1));
  EXPECT_EQ(callProcedure("dateFromText", {Value("DMY"), Value("01/07/25")}), july);
  // Text that is no date gives the empty date, not a failure.
  EXPECT_EQ(callProcedure("dateFromText", {Value("DMY"), Value("nada")}), Value(Date()));
  EXPECT_EQ(callProcedure("dateToText", {july}), Value("01/07/25"));                // left out
  EXPECT_EQ(callProcedure("dateToText", {july, Value(0)}), Value("2025/07/01"));    // 0 is a format
  EXPECT_EQ(callProcedure("dateToText", {july, Value(false)}), Value("01/07/25"));  // empty: none
  EXPECT_EQ(callProcedure("dateToText", {july, Value(4), Value("-")}), Value("01-07-2025"));
  // Format 4 writes the year with four digits; false as the separator leaves the "/" in place.
  EXPECT_EQ(callProcedure("dateToText", {july, Value(4), Value(false)}), Value("01/07/2025"));
  // A number far beyond the range of an int falls back to the default format; converting it
  // directly would be undefined behavior.
  EXPECT_EQ(callProcedure("dateToText", {july, Value(1e300)}), Value("01/07/25"));
}

TEST_F(Procedures, Settings) {
  EXPECT_EQ(callProcedure("setLocals", {Value("printer"), Value("lpt2")}), Value(true));
  // Text is stored under a name of any case and comes back in upper case.
  EXPECT_EQ(callProcedure("getLocals", {Value("PRINTER")}), Value("LPT2"));
  EXPECT_EQ(callProcedure("getLocals", {Value("never")}), Value(""));
  // A missing file gives a count of 0, and the user sees the reason on the status line.
  EXPECT_EQ(callProcedure("loadLocals", {Value("/nonexistent/kex.ini")}), Value(0));
  EXPECT_EQ(ui().statuses().back(), "No existe el archivo /nonexistent/kex.ini");

  // The file name as the suite writes it: "\" between folders.
  test::TempDir dir;
  std::ofstream(dir / "kex.ini") << "moneda = peso\r\nmal linea\r\ntasa=1.5\r\n";
  std::string name = (dir / "kex.ini").string();
  // Every "/" is replaced, the leading one included, so the procedure has to turn the whole path
  // back before it can open the file.
  std::replace(name.begin(), name.end(), '/', '\\');
  // Two of the three lines count: "mal linea" has no "=" and is skipped without stopping the load.
  EXPECT_EQ(callProcedure("loadLocals", {Value(name)}), Value(2));
  EXPECT_EQ(callProcedure("getLocals", {Value("Moneda")}), Value("PESO"));
  EXPECT_EQ(callProcedure("getLocals", {Value("tasa")}), Value("1.5"));

  // Found without regard to case; a pipe is refused at once (a read would
  // wait for a writer), with its reason.
  std::ofstream(dir / "KEX2.INI") << "otra=1\n";
  EXPECT_EQ(callProcedure("loadLocals", {Value((dir / "kex2.ini").string())}), Value(1));
  ASSERT_EQ(mkfifo((dir / "tubo.ini").c_str(), 0600), 0);
  // The count is 0 just as for a missing file; only the last error tells the two apart.
  EXPECT_EQ(callProcedure("loadLocals", {Value((dir / "tubo.ini").string())}), Value(0));
  EXPECT_EQ(callProcedure("xLastError"), Value("No es un archivo: " + (dir / "tubo.ini").string()));
}

}  // namespace
}  // namespace kex
