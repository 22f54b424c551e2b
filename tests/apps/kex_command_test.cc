// The built kex program, run as a user runs it.
#include <gtest/gtest.h>

#include <fstream>

#include "support/test_support.h"

namespace kex {
namespace {

// Single quotes make the shell take blanks and $ in the path as they stand; the path must hold no
// single quote of its own.
std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

TEST(KexCommand, RunsAScriptAndReportsTheFailingLine) {
  test::TempDir dir;
  {
    // The inner block closes the stream, which flushes the text before the program opens the
    // script.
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
  // The doubled backslash leaves \n for printf to turn into a line end, so kex reads two lines.
  // 2.50 loses its last zero, and the date prints day first with a two-digit year.
  EXPECT_EQ(
      test::runCommand(
          "printf '? 2.50\\n? {2025-07-01}\\n' | " + std::string(KEX_CLI_PATH) + " run -", &out),
      0);
  EXPECT_EQ(out, "2.5\n01/07/25\n");
  EXPECT_EQ(test::runCommand(std::string(KEX_CLI_PATH) + " call xarray 2 2", &out), 0);
  // runCommand replaces out, so this holds the second command's output alone; an array prints as
  // (array), not as its cells.
  EXPECT_EQ(out, "(array)\n");
  EXPECT_EQ(test::runCommand(std::string(KEX_CLI_PATH) + " call nosuch 2>/dev/null", &out), 1);
}

// The command's output and standard error, and its exit status.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs kex through the shell, its standard error kept in a folder of this call's own. The input is
// the format of a printf in single quotes: \n in it becomes a line end, and it must hold no single
// quote or stray %. Last in the pipeline, kex gives the exit status. Without input, /dev/null ends
// reading at once, so nothing waits on the terminal.
Outcome kex(const std::string& arguments, const std::string& input = "") {
  test::TempDir dir;
  Outcome o;
  const std::string feed = input.empty() ? "</dev/null " : "printf '" + input + "' | ";
  o.status = test::runCommand(
      feed + std::string(KEX_CLI_PATH) + " " + arguments + " 2>" + quoted(dir / "err"), &o.out);
  o.err = test::readFile(dir / "err");
  return o;
}

TEST(KexCommand, HelpVersionAndAWrongCommandLine) {
  const Outcome help = kex("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: kex [--console] call NAME [ARG...]\n")) << help.out;
  EXPECT_NE(help.out.find("  64  a wrong command line\n"), std::string::npos);
  EXPECT_EQ(kex("help").out, help.out);

  const Outcome version = kex("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "kex (KEX) " KEX_VERSION "\n");

  // A wrong command line: the reason and the usage on standard error, 64.
  const struct {
    const char* arguments;
    // Compared with the start of standard error; an empty command line and --console alone go
    // straight to the usage.
    const char* reason;
  } wrong[] = {
      {"", "Usage: kex"},
      {"--frobnicate", "kex: unrecognized option '--frobnicate'\n"},
      {"frobnicate", "kex: unknown command 'frobnicate'\n"},
      {"call", "kex: call needs a procedure name\n"},
      {"list extra", "kex: list takes no arguments\n"},
      {"help a b", "kex: help takes one name\n"},
      {"run a b", "kex: run takes one script\n"},
      {"--console list", "kex: --console goes before call or run\n"},
      {"--console", "Usage: kex"},
  };
  for (const auto& w : wrong) {
    SCOPED_TRACE(w.arguments);
    const Outcome o = kex(w.arguments);
    EXPECT_EQ(o.status, 64);
    EXPECT_TRUE(o.out.empty());
    EXPECT_TRUE(o.err.starts_with(w.reason)) << o.err;
    EXPECT_NE(o.err.find("Try 'kex --help' for more information.\n"), std::string::npos);
  }
}

// kex loads the settings as afixcdl1 does: the warning on a file holding a
// password that others can read, and no call at all when the file named is
// refused.
TEST(KexCommand, LoadsTheSettingsWithTheirWarnings) {
  const std::string pad = "call xpadl '\"a\"' 3";
  test::TempDir dir;
  const std::filesystem::path conf = dir / "korvane.conf";
  // The third line has no =, hence :3: in the warning expected below; the password is what makes
  // the permissions matter.
  std::ofstream(conf) << "SqlUser=ana\nSqlPassword=secreto\nnot a setting\n";
  // Mode 0604, set outright because the umask shapes what a new file gets; read by others is the
  // bit under test.
  std::filesystem::permissions(conf, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::others_read);
  // The same call without this settings file gives the output to compare with: warnings go to
  // standard error and leave the result alone.
  const Outcome shared = kex(pad, "");
  ASSERT_EQ(shared.status, 0);
  const std::string env = "env KORVANE_CONF=" + quoted(conf) + " ";
  std::string out;
  const int status = test::runCommand(
      env + KEX_CLI_PATH + " " + pad + " </dev/null 2>" + quoted(dir / "err"), &out);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, shared.out);
  const std::string err = test::readFile(dir / "err");
  EXPECT_NE(err.find(conf.string() + ":3: no tiene la forma clave=valor\n"), std::string::npos)
      << err;
  EXPECT_NE(
      err.find(conf.string() +
               ": guarda una clave secreta y otros usuarios pueden leerlo; chmod 600 lo protege\n"),
      std::string::npos)
      << err;
  EXPECT_EQ(err.find("secreto"), std::string::npos);

  std::filesystem::permissions(
      conf, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(test::runCommand(
                env + KEX_CLI_PATH + " " + pad + " </dev/null 2>" + quoted(dir / "err"), &out),
            0);
  EXPECT_EQ(test::readFile(dir / "err").find("otros usuarios pueden leerlo"), std::string::npos);

  const std::string missing = "env KORVANE_CONF=" + quoted(dir / "missing.conf") + " ";
  // A settings file that is named but missing ends kex with status 1 before the call, not with
  // defaults.
  EXPECT_EQ(test::runCommand(
                missing + KEX_CLI_PATH + " " + pad + " </dev/null 2>" + quoted(dir / "err"), &out),
            1);
  EXPECT_EQ(out, "") << "a call ran without the settings it was given";
  EXPECT_NE(test::readFile(dir / "err").find("missing.conf"), std::string::npos);
}

TEST(KexCommand, HelpOnAProcedureComesFromItsRegistration) {
  // Asked for in lower case, answered as xPadL: names are found whatever their case.
  const Outcome pad = kex("help xpadl");
  EXPECT_EQ(pad.status, 0) << pad.err;
  EXPECT_EQ(pad.out,
            "Usage: xPadL value X, length N, [fill C] -> C\n"
            "The value's text padded on the left to the length with the fill character (a "
            "blank when left out).\n"
            "\n"
            "  value   any value\n"
            "  length  a number (N)\n"
            "  fill    a text (C), optional\n"
            "  result  a text (C)\n");
  const Outcome words = kex("help xLetter");
  EXPECT_NE(words.out.find("  words   a text (C), by reference: the procedure writes it back\n"),
            std::string::npos)
      << words.out;
  EXPECT_NE(words.out.find("  result  none\n"), std::string::npos);

  const Outcome none = kex("help nosuch");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "kex: unknown procedure: nosuch\n");
}

TEST(KexCommand, ListShowsEachProcedureWithItsLineOfHelp) {
  const Outcome list = kex("list");
  EXPECT_EQ(list.status, 0);
  const std::size_t at = list.out.find("\nxarray ");
  ASSERT_NE(at, std::string::npos) << list.out;
  const std::string line = list.out.substr(at + 1, list.out.find('\n', at + 1) - at - 1);
  EXPECT_TRUE(line.ends_with(" A new array of rows by columns (1 for a size left out).")) << line;
  // The lines of help start in one column.
  const std::size_t column = line.find(" A new") + 1;
  std::size_t lines = 0;
  // Steps from line end to line end. The last row must end in one too: otherwise find gives npos,
  // and npos + 1 wraps to 0 and starts over.
  for (std::size_t start = 0; start < list.out.size(); start = list.out.find('\n', start) + 1) {
    const std::string l = list.out.substr(start, list.out.find('\n', start) - start);
    ++lines;
    ASSERT_GT(l.size(), column) << l;
    // Help starting one place early fails here, one place late on the next line; the length check
    // above keeps both indexes inside l.
    EXPECT_EQ(l[column - 1], ' ') << l;
    EXPECT_NE(l[column], ' ') << l;
  }
  EXPECT_GT(lines, 100u);
}

TEST(KexCommand, ACallThatDoesNotFitPrintsTheUsageLine) {
  const std::string usage =
      "  usage: xPadL value X, length N, [fill C] -> C\n"
      "  The value's text padded on the left to the length with the fill character (a blank "
      "when left out).\n";
  const Outcome missing = kex("call xPadL 5");
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.out.empty());
  EXPECT_EQ(missing.err, "kex: xPadL: argument 2 (length) is missing\n" + usage);

  // Quotes decide the kind: "3" is a text and no length, while 3 pads 5 to three characters, **5.
  // The second line runs although the first failed.
  const Outcome kind = kex("run -", "? xPadL 5 \"3\"\\n? xPadL 5 3 \"*\"\\n");
  EXPECT_EQ(kind.status, 1);
  EXPECT_EQ(kind.out, "**5\n");
  EXPECT_EQ(kind.err,
            "<stdin>:1: xPadL: argument 2 (length) must be a number (N), not a text (C)\n" + usage);

  // An unquoted number where a text is wanted is that text.
  const Outcome digits = kex("call xEAN13B 779123456789");
  // 8 is the EAN-13 check digit: with weights 1 and 3 in turn the twelve digits give 36 + 3 * 32 =
  // 132, and 8 more makes 140, a multiple of ten.
  EXPECT_EQ(digits.status, 0) << digits.err;
  EXPECT_EQ(digits.out, "8\n");
}

// The procedures of the user-interface components, as `kex list` names
// them for a script to find.
#ifdef KEX_WITH_QT
// The user-interface components live in the Qt layer: a build without Qt
// (the sanitizer build) has a kex without them.
TEST(KexCommand, ListNamesEveryProcedureOfTheUserInterfaceComponents) {
  const Outcome o = kex("list");
  ASSERT_EQ(o.status, 0) << o.err;
  for (const char* name :
       {"newBar", "setTitle", "setMax", "setVal", "hideBar", "convertPixelsToTwips",
        "iniciarIconos", "getImageList", "getIconos", "getIcono", "existeIcono", "overlay",
        "findFormByTag", "xPrint", "lpr", "xtreeview", "xchart", "xkextimer"}) {
    // The line end and the blank around the name keep lpr from matching inside a longer word.
    EXPECT_NE(o.out.find("\n" + std::string(name) + " "), std::string::npos) << name;
  }
}

// With a display the calls run under Qt (here on its offscreen platform):
// a script builds a tree and a chart. Without one, or with --console, a
// procedure that needs a window fails that line with its reason, and the
// others go on.
TEST(KexCommand, WindowsWithADisplayTheTerminalWithout) {
  const std::string script =
      "t = xtreeview \"Cuentas\"\n"
      "? xtreeadd t 0 \"Activo\"\n"
      "? xtreeadd t 1 \"Caja\"\n"
      "c = xchart \"Ventas\"\n"
      "iniciarIconos\n"
      "? existeIcono \"carpeta\"\n";
  // DISPLAY tells kex there is a display, while Qt's offscreen platform needs no display server.
  // Standing after the pipe, both settings reach kex and not printf.
  const std::string with_display = "DISPLAY=:0 QT_QPA_PLATFORM=offscreen ";
  const std::string feed = "printf '" + script + "' | ";
  std::string out;
  EXPECT_EQ(test::runCommand(feed + with_display + KEX_CLI_PATH + " run - 2>/dev/null", &out), 0);
  EXPECT_EQ(out, "1\n2\n0\n");

  // Two ways to the terminal: no display variables at all, or a display that --console sets aside.
  for (const std::string& terminal :
       {std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + KEX_CLI_PATH + " run -",
        with_display + KEX_CLI_PATH + " --console run -"}) {
    SCOPED_TRACE(terminal);
    test::TempDir dir;
    EXPECT_EQ(test::runCommand(feed + terminal + " 2>" + quoted(dir / "err"), &out), 1);
    EXPECT_EQ(out, "0\n") << "the lines that need no window still run";
    const std::string err = test::readFile(dir / "err");
    EXPECT_NE(err.find("<stdin>:1: xtreeview necesita una pantalla"), std::string::npos) << err;
    EXPECT_NE(err.find("<stdin>:5: iniciarIconos necesita una pantalla"), std::string::npos) << err;
  }
}

#endif  // KEX_WITH_QT

// $"..." takes the shell's escapes, a plain text keeps its backslashes.
TEST(KexCommand, AnEscapedTextHoldsLineEnds) {
  test::TempDir dir;
  {
    std::ofstream script(dir / "crlf.kex");
    script << "? $\"uno\\r\\ndos\\t\\\"3\\\"\"\n"
              "? \"uno\\r\\n\"\n";
  }
  std::string out;
  EXPECT_EQ(test::runCommand(std::string(KEX_CLI_PATH) + " run " + quoted(dir / "crlf.kex"), &out),
            0);
  // The first text holds a real carriage return, line feed and tab; the second prints its
  // backslashes. The final line end comes from ? itself.
  EXPECT_EQ(out, "uno\r\ndos\t\"3\"\nuno\\r\\n\n");
}

}  // namespace
}  // namespace kex
