// xrtf2pdf with the real word processor (LibreOffice Writer headless), read
// back with pdftotext; and the cases where nothing may be started or the
// word processor is missing or hangs, with stand-in programs.
#include "office/rtf_to_pdf.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/config.h"
#include "base/latin1.h"
#include "runtime/failure_report.h"
#include "support/clock_started_by.h"
#include "support/fake_programs.h"
#include "support/procedure_call.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

namespace kex::util {
namespace {

namespace fs = std::filesystem;
using kex::test::callProcedure;
using namespace kex::literals;

// {\rtf1 ...} with "Canción del año" in the document's code page.
constexpr const char* kLetter =
    "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Times New Roman;}}\\f0 "
    "Canci\\'f3n del a\\'f1o para Korvane\\par}";

// The temporary folder, as a user's may be named: the word processor takes
// its profile's place as a URL, where a blank, "#" or "%" must be encoded.
constexpr const char* kTmp = "mis cosas #1 %41";

class RtfToPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp) saved_tmpdir_ = tmp;
    fs::create_directory(dir_ / kTmp);
    ::setenv("TMPDIR", (dir_ / kTmp).c_str(), 1);
    auto scripted = std::make_unique<ui::ScriptedUi>();
    shown_ = scripted.get();
    before_ = ui::install(std::move(scripted));
  }
  void TearDown() override {
    ui::install(std::move(before_));
    if (saved_tmpdir_) {
      ::setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    Config::global().set("WordProcessor", "");
    Config::global().set("WordProcessorTimeout", "");
  }
  fs::path write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }
  // A stand-in word processor: a shell script with the given body.
  void standIn(const std::string& body) {
    const fs::path p = write("office.sh", "#!/bin/sh\n" + body + "\n");
    ::chmod(p.c_str(), 0755);
    Config::global().set("WordProcessor", p.string());
  }
  std::string statuses() {
    std::string all;
    for (const auto& s : shown_->statuses()) all += s + "\n";
    return all;
  }

  test::TempDir dir_;
  std::optional<std::string> saved_tmpdir_;
  ui::ScriptedUi* shown_ = nullptr;
  std::unique_ptr<ui::Ui> before_;
};

// The name is compared in lower case but opened as it is on the disk:
// "Carta Año.RTF" is converted to "carta año.pdf".
TEST_F(RtfToPdfTest, WritesThePdfInTheTemporaryFolderInLowerCase) {
  std::string out;
  if (test::runCommand("command -v soffice >/dev/null && command -v pdftotext >/dev/null && "
                       "ls /usr/lib/libreoffice/program/libswlo.so >/dev/null 2>&1") != 0) {
    if (std::getenv("KEX_REQUIRE_READERS")) FAIL() << "LibreOffice Writer or pdftotext missing";
    GTEST_SKIP() << "LibreOffice Writer or pdftotext missing (scripts/install-deps.sh)";
  }
  write("Carta Año.RTF", kLetter);
  const fs::path pdf = dir_ / kTmp / "carta año.pdf";
  std::ofstream(pdf) << "old";
  // A bare name is taken in the working folder.
  const fs::path here = fs::current_path();
  fs::current_path(dir_.path());
  const Value result = callProcedure("xrtf2pdf", {std::string(" Carta Año.RTF "_l1)});
  fs::current_path(here);
  EXPECT_EQ(result.text(), utf8ToLatin1(pdf.string())) << statuses();
  ASSERT_EQ(test::runCommand("pdftotext '" + pdf.string() + "' -", &out), 0);
  EXPECT_NE(out.find("Canción del año para Korvane"), std::string::npos) << out;
  // Nothing of the conversion is left in the temporary folder beside the PDF.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / kTmp), fs::directory_iterator()), 1);
}

TEST_F(RtfToPdfTest, NamesThatFailTheCheckStartNothingAndSayWhy) {
  standIn("touch '" + (dir_ / "started").string() + "'");
  write("carta.doc", kLetter);
  fs::create_directory(dir_ / "carpeta.rtf");
  const struct {
    Value name;
    std::string reason;
  } cases[] = {
      {Value((dir_ / "carta.doc").string()), "no es un documento .rtf"},
      {Value((dir_ / "none.rtf").string()), "none.rtf"},
      {Value((dir_ / "carpeta.rtf").string()), "carpeta.rtf"},
      {Value(12.0), "texto"},
  };
  for (const auto& c : cases) {
    forgetLastFailure();
    EXPECT_EQ(callProcedure("xrtf2pdf", {c.name}), Value(std::string()));
    EXPECT_NE(lastFailure().find(c.reason), std::string::npos) << lastFailure();
  }
  EXPECT_FALSE(fs::exists(dir_ / "started"));
}

// The word processor runs in a group of its own, its streams on /dev/null,
// under a timeout; a start the system refuses is told on the status line.
TEST_F(RtfToPdfTest, AWordProcessorThatCannotStartGivesTheEmptyText) {
  write("carta.rtf", kLetter);
  Config::global().set("WordProcessor", "/bin/true");
  test::FakePrograms programs;
  programs.refuse("Permission denied");
  EXPECT_EQ(callProcedure("xrtf2pdf", {(dir_ / "carta.rtf").string()}), Value(std::string()));
  ASSERT_EQ(programs.started().size(), 1u);
  const platform::ProgramStart& office = programs.started()[0];
  EXPECT_EQ(office.args[0], "/bin/true");
  EXPECT_TRUE(office.own_group);
  EXPECT_EQ(office.streams, platform::Streams::kNull);
  EXPECT_TRUE(office.timeout.has_value());
  ASSERT_FALSE(shown_->statuses().empty());
  EXPECT_EQ(
      shown_->statuses().back(),
      "No se pudo iniciar el procesador de textos (LibreOffice) /bin/true: Permission denied");
  EXPECT_EQ(lastFailure(), shown_->statuses().back());
}

TEST_F(RtfToPdfTest, AMissingFailingOrHangingWordProcessorGivesTheEmptyText) {
  const std::string rtf = write("carta.rtf", kLetter).string();
  const fs::path stale = dir_ / kTmp / "carta.pdf";

  Config::global().set("WordProcessor", (dir_ / "no-such-office").string());
  std::ofstream(stale) << "old";
  EXPECT_EQ(xrtf2pdf(rtf), "");
  EXPECT_NE(statuses().find("LibreOffice"), std::string::npos) << statuses();
  EXPECT_FALSE(fs::exists(stale));  // no PDF of an earlier run passes for this one

  standIn("exit 3");
  EXPECT_EQ(xrtf2pdf(rtf), "");
  EXPECT_NE(statuses().find("no pudo convertir carta.rtf"), std::string::npos) << statuses();
  EXPECT_NE(lastFailure().find("3"), std::string::npos) << lastFailure();

  // A hang: the script and the child it started are ended at the time-out,
  // which falls once the script has named them both.
  const fs::path pids = dir_ / "pids";
  // It leaves its temporary files where $TMPDIR tells, as the word
  // processor's lu*.tmp; none may stay in ours.
  standIn("touch \"$TMPDIR/lu1234.tmp\"; sleep 300 & echo $$ $! > '" + pids.string() +
          ".part' && mv '" + pids.string() + ".part' '" + pids.string() + "'; wait");
  Config::global().set("WordProcessorTimeout", "1");
  {
    const test::ClockStartedBy clock(pids);
    EXPECT_EQ(xrtf2pdf(rtf), "");
  }
  EXPECT_NE(statuses().find("no termin"), std::string::npos) << statuses();
  EXPECT_NE(lastFailure().find("no termin"), std::string::npos) << lastFailure();
  EXPECT_TRUE(fs::is_empty(dir_ / kTmp)) << "the word processor's files go with its folder";
  std::ifstream in(pids);
  pid_t shell = 0, child = 0;
  ASSERT_TRUE(in >> shell >> child);
  EXPECT_TRUE(test::processEnded(child));
  EXPECT_NE(::kill(shell, 0), 0);
}

}  // namespace
}  // namespace kex::util
