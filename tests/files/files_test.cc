// The file routines on real files: whole files, copying, the ".bak" rename,
// the RTF path check, temporary names, listings and commands.
#include "files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>

#include "base/config.h"
#include "base/latin1.h"
#include "files/commands.h"
#include "files/dir_listing.h"
#include "files/program_file.h"
#include "files/regional_settings.h"
#include "files/temp_files.h"
#include "office/print_output.h"
#include "platform/clock.h"
#include "runtime/failure_report.h"
#include "support/fake_clock.h"
#include "support/fake_programs.h"
#include "support/procedure_call.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"
#include "values/array.h"

// glibc's newlocale keeps the search list it makes of LOCPATH allocated: a
// leak of the C library that only a test setting LOCPATH meets.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define KEX_IGNORE_LOCPATH_LEAK ::__lsan::ScopedDisabler locpath_leak
#endif
#endif
#ifndef KEX_IGNORE_LOCPATH_LEAK
#define KEX_IGNORE_LOCPATH_LEAK
#endif

namespace kex::util {
namespace {

namespace fs = std::filesystem;
using kex::test::callProcedure;
using kex::test::readFile;
using kex::test::TempDir;

void writeText(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string name(const fs::path& path) { return utf8ToLatin1(path.string()); }

long entriesIn(const fs::path& folder) {
  return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

// Runs each test in its own working folder (ChkParms and bare names use it),
// with a scripted user interface that keeps what reached the status line.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = fs::current_path();
    fs::current_path(dir_.path());
    auto scripted = std::make_unique<ui::ScriptedUi>();
    ui_ = scripted.get();
    previous_ui_ = ui::install(std::move(scripted));
    forgetLastFailure();
  }
  void TearDown() override {
    ui::install(std::move(previous_ui_));
    Config::global().clear();
    fs::current_path(saved_cwd_);
  }
  ui::ScriptedUi& ui() { return *ui_; }
  TempDir dir_;
  fs::path saved_cwd_;

 private:
  ui::ScriptedUi* ui_ = nullptr;
  std::unique_ptr<ui::Ui> previous_ui_;
};

TEST_F(FilesTest, WholeFileRoundTripsEveryByte) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += "\r\n\x1a";
  const fs::path file = dir_ / "datos.bin";
  EXPECT_EQ(WriteFileFromString(name(file), bytes), static_cast<int>(bytes.size()));
  EXPECT_EQ(ReadStringfromFile(name(file)), bytes);
  EXPECT_EQ(readFile(file), bytes);

  // An empty text makes an empty file and reports 0 bytes.
  EXPECT_EQ(WriteFileFromString("vacio.txt", ""), 0);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "vacio.txt"));
  EXPECT_EQ(fs::file_size(dir_ / "vacio.txt"), 0u);
}

TEST_F(FilesTest, UnreadableOrUnwritableNamesGiveTheEmptyResult) {
  EXPECT_EQ(ReadStringfromFile("no-existe.txt"), "");
  EXPECT_EQ(ReadStringfromFile(name(dir_.path())), "");  // a folder
  EXPECT_EQ(ReadStringfromFile(""), "");
  EXPECT_EQ(WriteFileFromString(name(dir_ / "no-folder" / "x.txt"), "abc"), 0);
  EXPECT_EQ(WriteFileFromString(name(dir_.path()), "abc"), 0);
  EXPECT_EQ(WriteFileFromString("Q:\\x.txt", "abc"), 0);  // a drive without DRIVE_Q
}

// Files copied from Windows keep whatever case they had; the suite's names
// find them for reading, writing, copying, listing, renaming and running.
TEST_F(FilesTest, SuiteNamesFindFilesWithoutRegardToCase) {
  fs::create_directories(dir_ / "sub" / "BIN");
  writeText(dir_ / "sub" / "NOTAS.TXT", "nota");
  writeText(dir_ / "sub" / "CLIENTES.dbf", "tabla");
  writeText(dir_ / "sub" / "BIN" / "Salir.sh", "#!/bin/sh\nexit 7\n");
  fs::permissions(dir_ / "sub" / "BIN" / "Salir.sh", fs::perms::owner_all);
  Config::global().set("DRIVE_D", dir_.path().string());

  EXPECT_EQ(ReadStringfromFile("D:\\SUB\\notas.txt"), "nota");
  EXPECT_EQ(WriteFileFromString("d:\\sub\\Notas.Txt", "nueva"), 5);
  EXPECT_EQ(readFile(dir_ / "sub" / "NOTAS.TXT"), "nueva");
  EXPECT_EQ(copyfile("D:\\SUB\\NOTAS.txt", "d:\\Sub\\copia.txt"), 0);
  EXPECT_EQ(readFile(dir_ / "sub" / "copia.txt"), "nueva");
  auto grid = makeArray(1, 1);
  EXPECT_EQ(xadir("D:\\SUB\\*.TXT", *grid), 2);
  EXPECT_EQ(grid->get(2, 1), Value("NOTAS.TXT"));
  // The backup's name keeps the case of the file on the disk.
  EXPECT_EQ(xrename("d:\\SUB\\clientes.DBF"), 1);
  EXPECT_EQ(readFile(dir_ / "sub" / "CLIENTES.bak"), "tabla");
  EXPECT_EQ(xrun("D:\\sub\\bin\\salir.sh"), 7);
  EXPECT_EQ(entriesIn(dir_ / "sub"), 4);  // BIN, NOTAS.TXT, copia.txt, CLIENTES.bak
  EXPECT_TRUE(ui().statuses().empty());
}

// Each failure gives the routine's failure value and its reason on the
// status line, kept for xLastError; a success reports nothing.
TEST_F(FilesTest, EveryFailureReportsItsReason) {
  ASSERT_EQ(mkfifo((dir_ / "tubo").c_str(), 0600), 0);
  writeText(dir_ / "a.txt", "AAA");
  const struct {
    const char* call;
    Value result, failed;
    std::string reason;
  } cases[] = {
      {"leer un archivo que falta", ReadStringfromFile("falta.txt"), Value(""),
       "No existe el archivo falta.txt"},
      {"leer una tuberia", ReadStringfromFile("tubo"), Value(""), "No es un archivo: tubo"},
      {"escribir en una carpeta que falta", WriteFileFromString("no\\x.txt", "abc"), Value(0),
       "No existe el archivo no/x.txt"},
      {"escribir en una unidad sin definir", WriteFileFromString("Q:\\x.txt", "abc"), Value(0),
       "La unidad Q: no est\xe1 definida (DRIVE_Q) para el archivo Q:\\x.txt"},
      {"copiar lo que falta", copyfile("falta.txt", "b.txt"), Value(1),
       "No existe el archivo falta.txt"},
      {"copiar a una carpeta que falta", copyfile("a.txt", "no\\b.txt"), Value(1),
       "No existe el archivo no/b.txt"},
      {"renombrar lo que falta", xrename("falta.dbf"), Value(0), "No existe el archivo falta.dbf"},
      {"listar una carpeta que falta", xadir("no\\*.dbf", *makeArray(1, 1)), Value(0),
       "No se pudo listar no/: no existe el archivo o la carpeta"},
      {"una orden con comillas abiertas", xrun("touch \"abierta"), Value(-1),
       "La orden deja abiertas unas comillas: touch \"abierta"},
      {"abrir lo que falta", xShellOpen("falta.pdf"), Value(0), "No existe el archivo falta.pdf"},
  };
  ASSERT_EQ(ui().statuses().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].call);
    EXPECT_EQ(cases[i].result, cases[i].failed);
    EXPECT_EQ(ui().statuses()[i], cases[i].reason);
  }
  EXPECT_EQ(lastFailure(), cases[std::size(cases) - 1].reason);
  EXPECT_EQ(ReadStringfromFile("a.txt"), "AAA");
  EXPECT_EQ(ui().statuses().size(), std::size(cases));
}

TEST_F(FilesTest, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
  const fs::path file = dir_ / "clientes.txt";
  writeText(file, "old content");
  // A file-size limit makes the write fail after its first kilobyte.
  const int written = [&] {
    const test::FileSizeLimit limit(1024);
    return WriteFileFromString(name(file), std::string(100000, 'x'));
  }();

  EXPECT_EQ(written, 0);
  EXPECT_EQ(readFile(file), "old content");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, AReplacedFileKeepsItsModeAndALinkKeepsPointingAtIt) {
  const fs::path file = dir_ / "privado.txt";
  writeText(file, "1");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path link = dir_ / "enlace.txt";
  fs::create_symlink(file, link);

  EXPECT_EQ(WriteFileFromString(name(link), "nuevo"), 5);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(file), "nuevo");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FilesTest, CopyfileReplacesTheDestinationAndReportsFailures) {
  writeText(dir_ / "a.txt", "AAA");
  writeText(dir_ / "b.txt", "old");
  EXPECT_EQ(copyfile("a.txt", "b.txt"), 0);
  EXPECT_EQ(readFile(dir_ / "b.txt"), "AAA");
  EXPECT_EQ(copyfile("a.txt", name(dir_ / "sub\\c.txt")), 1);  // missing folder
  EXPECT_EQ(copyfile("missing.txt", "b.txt"), 1);
  EXPECT_EQ(readFile(dir_ / "b.txt"), "AAA");  // untouched by the failed copy
}

TEST_F(FilesTest, XrenameMovesTheFileToItsBakName) {
  const struct {
    std::string name, backup;
  } cases[] = {
      {"clientes.dbf", "clientes.bak"},
      {"datos.tar.gz", "datos.tar.bak"},
      {"sin_extension", "sin_extension.bak"},
      {"c:\\mi.dir\\clientes", "c:\\mi.dir\\clientes.bak"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(backupName(c.name), c.backup);
  }

  writeText(dir_ / "clientes.dbf", "new");
  writeText(dir_ / "clientes.bak", "older backup");
  EXPECT_EQ(xrename("clientes.dbf"), 1);
  EXPECT_FALSE(fs::exists(dir_ / "clientes.dbf"));
  EXPECT_EQ(readFile(dir_ / "clientes.bak"), "new");
  // Nothing to rename: 0, and the backup already there does not count.
  EXPECT_EQ(xrename("clientes.dbf"), 0);
}

TEST_F(FilesTest, ChkParmsWantsAnExistingLowerCaseRtfAndMakesBareNamesAbsolute) {
  writeText(dir_ / "factura.rtf", "{\\rtf1}");
  writeText(dir_ / "Factura.RTF", "{\\rtf1}");
  const std::string here = name(fs::current_path());

  std::string bare = "factura.rtf";
  EXPECT_TRUE(ChkParms(bare));
  EXPECT_EQ(bare, here + "/factura.rtf");

  std::string upper_case = "Factura.RTF";
  EXPECT_FALSE(ChkParms(upper_case));
  EXPECT_EQ(upper_case, here + "/Factura.RTF");

  std::string missing = "otra.rtf";
  EXPECT_FALSE(ChkParms(missing));

  // A name with a folder is left as it is.
  std::string with_folder = "./factura.rtf";
  EXPECT_TRUE(ChkParms(with_folder));
  EXPECT_EQ(with_folder, "./factura.rtf");

  // Through the registry, the by-reference argument is updated.
  Args args(std::vector<Value>{Value("factura.rtf")});
  EXPECT_EQ(Registry::global().call("chkparms", args), Value(true));
  EXPECT_EQ(args[0], Value(here + "/factura.rtf"));
}

// --- temporary files ------------------------------------------------------

class TempFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    if (old) saved_ = old;
    setenv("TMPDIR", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_)
      setenv("TMPDIR", saved_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  std::string tempName(int n, const std::string& ext) const {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", n);
    return name(dir_.path()) + "/" + getprogramname() + "-temp-" + number + "." + ext;
  }
  TempDir dir_;
  std::optional<std::string> saved_;
};

TEST_F(TempFilesTest, NamesComeFromTheTemporaryFolderAndTheProgramName) {
  EXPECT_EQ(getprogramname(), "files_tests");
  EXPECT_EQ(getTempDir(), name(dir_.path()) + "/");
  EXPECT_EQ(getTempFile("xls"), tempName(1, "xls"));
  // A left-over file of ours is cleaned first, so 001 comes again.
  writeText(tempName(1, "xls"), "x");
  EXPECT_EQ(getTempFile("xls"), tempName(1, "xls"));
  EXPECT_FALSE(fs::exists(tempName(1, "xls")));

  setenv("TMPDIR", (dir_ / "missing").c_str(), 1);
  EXPECT_EQ(getTempDir(), "/tmp/");
}

TEST_F(TempFilesTest, NamesThatCannotBeRemovedOrAreLinksArePassedOver) {
  // A folder of that name can be neither removed nor written: 002.
  fs::create_directories(fs::path(tempName(1, "xls")) / "inside");
  EXPECT_EQ(getTempFile("xls"), tempName(2, "xls"));

  // A planted link stays where it is and is never handed out, whatever it
  // points at.
  const fs::path victim = dir_ / "victim.txt";
  writeText(victim, "keep");
  fs::create_symlink(victim, tempName(2, "xls"));
  fs::create_symlink(dir_ / "nowhere", tempName(3, "xls"));
  EXPECT_EQ(getTempFile("xls"), tempName(4, "xls"));
  EXPECT_TRUE(fs::is_symlink(tempName(2, "xls")));
  EXPECT_EQ(readFile(victim), "keep");

  // Another user's file is neither removed nor handed out.
  if (geteuid() == 0) {
    writeText(tempName(4, "xls"), "theirs");
    ASSERT_EQ(chown(tempName(4, "xls").c_str(), 4242, 4242), 0);
    EXPECT_EQ(getTempFile("xls"), tempName(5, "xls"));
    EXPECT_EQ(readFile(tempName(4, "xls")), "theirs");
  }
  // Other names in the folder are left alone.
  EXPECT_TRUE(fs::exists(victim));
}

TEST_F(TempFilesTest, AllHundredTakenGivesTheEmptyText) {
  for (int n = 1; n <= 100; ++n) fs::create_directories(fs::path(tempName(n, "tmp")) / "x");
  EXPECT_EQ(getTempFile("tmp"), "");
  EXPECT_EQ(getTempFile("dbf"), tempName(1, "dbf"));
}

// --- listings and the program's file -------------------------------------

TEST_F(FilesTest, XadirMatchesPatternsWithoutRegardToCase) {
  const struct {
    std::string name, pattern;
    bool match;
  } cases[] = {
      {"CLIENTES.DBF", "*.dbf", true},
      {"clientes.dbf", "CLI*.DBF", true},
      {"cli01.txt", "cli??.txt", true},
      {"cli1.txt", "cli??.txt", false},
      {"a.b.c", "*.c", true},
      {"abc", "a*b*c", true},
      {"abx", "a*b*c", false},
      {"", "*", true},
      {"x", "", false},
      {"ab", "*?*?*", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " ~ " + c.pattern);
    EXPECT_EQ(matchesPattern(c.name, c.pattern), c.match);
  }

  writeText(dir_ / "b.DBF", "12345");
  writeText(dir_ / "a.dbf", "1");
  writeText(dir_ / "c.txt", "1");
  fs::create_directory(dir_ / "d.dbf");  // folders are not listed

  auto grid = makeArray(1, 2);  // fewer columns: the first ones are kept
  EXPECT_EQ(xadir(name(dir_.path()) + "\\*.dbf", *grid), 2);
  EXPECT_EQ(grid->get(1, 1), Value("a.dbf"));
  EXPECT_EQ(grid->get(2, 1), Value("b.DBF"));
  EXPECT_EQ(grid->get(2, 2), Value(5.0));

  auto full = makeArray(1, 4);
  EXPECT_EQ(callProcedure("xadir", {Value("c.*"), Value(ObjectRef(full))}), Value(1));
  EXPECT_EQ(full->get(1, 3), Value(platform::today()));
  EXPECT_TRUE(std::regex_match(full->get(1, 4).text(), std::regex(R"(\d\d:\d\d:\d\d)")));

  auto none = makeArray(1, 1);
  EXPECT_EQ(xadir("*.xyz", *none), 0);
  EXPECT_EQ(none->get(1, 1), Value(false));
}

// An entry's date and time are its last change in local time, also for a
// change stamped before 1970 or past 2262 (beyond a nanosecond count).
TEST_F(FilesTest, AnEntryGivesTheLocalTimeOfItsLastChange) {
  const test::TimeZone zone("America/Montevideo");
  const struct {
    std::time_t changed;
    Date date;
    const char* time;
  } cases[] = {
      {-14182940, Date::fromCivil(1969, 7, 20), "17:17:40"},     // 1969-07-20T20:17:40Z
      {1709261999, Date::fromCivil(2024, 2, 29), "23:59:59"},    // 2024-03-01T02:59:59Z
      {10413799200, Date::fromCivil(2299, 12, 31), "23:00:00"},  // 2300-01-01T02:00:00Z
  };
  writeText(dir_ / "f.txt", "1");
  for (const auto& c : cases) {
    const timespec times[2] = {{c.changed, 0}, {c.changed, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "f.txt", times, 0), 0) << c.time;
    const auto entry = dirEntry(dir_ / "f.txt");
    ASSERT_TRUE(entry) << c.time;
    EXPECT_EQ(entry->date, c.date) << c.time;
    EXPECT_EQ(entry->time, c.time);
  }
}

TEST(ProgramFileTest, DescribesTheRunningProgram) {
  const auto entry = xdir();
  EXPECT_EQ(entry->get(1, 1), Value("files_tests"));
  EXPECT_GT(entry->get(1, 2).number(), 0);
  EXPECT_EQ(entry->get(1, 5), Value("A"));
  EXPECT_TRUE(std::regex_match(xGetExeDate(), std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)")));
  EXPECT_TRUE(std::regex_match(xGetVersion(), std::regex(R"(\d+\.\d+(\.\d+)*)")));
}

// --- commands, print output, separators ------------------------------------

TEST_F(FilesTest, XrunPassesArgumentsWithoutAShell) {
  EXPECT_EQ(xrun("touch \"a;b|c $HOME\" plain"), 0);
  EXPECT_TRUE(fs::exists(dir_ / "a;b|c $HOME"));
  EXPECT_TRUE(fs::exists(dir_ / "plain"));
  EXPECT_EQ(xrun("sh -c 'exit 3'"), 3);
  EXPECT_EQ(xrun("sh -c 'echo hola > salida.txt'"), 0);  // a shell when the caller names one
  EXPECT_EQ(readFile(dir_ / "salida.txt"), "hola\n");
  EXPECT_EQ(xrun("no-such-program-kex"), -1);
  EXPECT_EQ(xrun("touch \"open"), -1);
  EXPECT_EQ(xrun("   "), -1);
}

TEST_F(FilesTest, XrunGivesMinusOneWhenTheProgramCannotStart) {
  test::FakePrograms programs;
  programs.refuse("Permission denied");
  EXPECT_EQ(callProcedure("xrun", {"touch " + (dir_ / "made").string()}), Value(-1));
  ASSERT_EQ(programs.started().size(), 1u);
  EXPECT_EQ(programs.started()[0].args,
            (std::vector<std::string>{"touch", (dir_ / "made").string()}));
  EXPECT_FALSE(fs::exists(dir_ / "made"));
}

TEST_F(FilesTest, XShellOpenHandsAnExistingFileToTheDesktopsOpener) {
  writeText(dir_ / "informe.pdf", "%PDF");
  EXPECT_EQ(xShellOpen("informe.pdf"), 1);
  EXPECT_EQ(xShellOpen("INFORME.PDF"), 1);  // the name on the disk goes to the opener
  EXPECT_EQ(xShellOpen("falta.pdf"), 0);
  EXPECT_EQ(ui().opened(), (std::vector<std::string>{"informe.pdf", "informe.pdf"}));
}

TEST(PrintOutputTest, OutputfileSetsNameAndFormat) {
  EXPECT_EQ(outputfile("factura", "rtf"), 1);
  EXPECT_EQ(printOutput().document, "factura");
  EXPECT_EQ(outputfile("", "pdf"), 0);
  EXPECT_EQ(printOutput().document, "dummy");
  EXPECT_EQ(printOutput().format, OutputFormat::kReport);
}

// Compiles a locale from the system's definitions into a folder of its own
// (LOCPATH), so that the test does not depend on the locales installed.
bool compileLocale(const fs::path& dir, const std::string& locale) {
  const std::string source = locale.substr(0, locale.find('.'));
  return kex::test::runCommand("localedef -i " + source + " -f UTF-8 " + (dir / locale).string() +
                               " 2>/dev/null") == 0;
}

TEST(RegionalSettingsTest, TheLocaleGivesItsMonetarySeparators) {
  TempDir locales;
  for (const char* l : {"LC_ALL", "LOCPATH"}) {
    if (std::getenv(l)) GTEST_SKIP() << l << " is set by the caller";
  }
  const struct {
    std::string locale, decimal, thousands;
  } cases[] = {
      {"C", ",", "."},  // no separators: the defaults
      {"en_US.UTF-8", ".", ","},
      {"es_UY.UTF-8", ",", "."},
      // Signs outside Latin-1 get their Latin-1 look-alike: U+2019 the
      // apostrophe, U+202F (narrow no-break space) the no-break space.
      {"de_CH.UTF-8", ".", "'"},
      {"fr_FR.UTF-8", ",", "\xa0"},
  };
  setenv("LOCPATH", locales.path().c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    if (c.locale != "C") {
      ASSERT_TRUE(compileLocale(locales.path(), c.locale));
    }
    setenv("LC_ALL", c.locale.c_str(), 1);
    Args args;
    {
      KEX_IGNORE_LOCPATH_LEAK;
      Registry::global().call("regionalSettings", args);
    }
    EXPECT_EQ(args[0], Value(c.decimal));
    EXPECT_EQ(args[1], Value(c.thousands));
  }
  unsetenv("LC_ALL");
  unsetenv("LOCPATH");
}

}  // namespace
}  // namespace kex::util
