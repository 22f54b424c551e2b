// WExpXLS and xgetFile at a terminal (the console adapter over a
// pseudo-terminal): the same outcomes as the window's, as prompts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "base/latin1.h"
#include "runtime/console_ui.h"
#include "support/procedure_call.h"
#include "support/test_support.h"

namespace kex::worktable {
namespace {

using namespace kex::literals;

// A terminal whose keys the test types after each prompt it waits for.
class Terminal {
 public:
  Terminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    terminal_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_NONBLOCK), 0);
    out_read_ = fds[0];
    out_write_ = fds[1];
  }
  ~Terminal() {
    for (int fd : {terminal_, master_, out_read_, out_write_}) ::close(fd);
  }
  std::unique_ptr<ui::Ui> adapter() {
    return std::make_unique<ui::ConsoleUi>(terminal_, out_write_, out_write_);
  }
  // Answers each prompt in turn: waits until the output shows it, then
  // types the line.
  std::thread answer(std::vector<std::pair<std::string, std::string>> script) {
    return std::thread([this, script] {
      for (const auto& [prompt, line] : script) {
        for (int i = 0; i < 1500 && shown_.find(prompt, seen_) == std::string::npos; ++i) {
          pollfd p{out_read_, POLLIN, 0};
          ::poll(&p, 1, 20);
          char buf[512];
          ssize_t n;
          while ((n = ::read(out_read_, buf, sizeof buf)) > 0) shown_.append(buf, n);
        }
        const std::size_t at = shown_.find(prompt, seen_);
        if (at == std::string::npos) {
          // No prompt within 30 s: hang up the terminal, so that every
          // question still to come reads its end and the test fails on what
          // came back instead of waiting for ever.
          ::close(master_);
          master_ = -1;
          return;
        }
        seen_ = at + prompt.size();
        const std::string keys = line + "\n";
        ::write(master_, keys.data(), keys.size());
      }
    });
  }
  const std::string& shown() const { return shown_; }

 private:
  int master_ = -1, terminal_ = -1, out_read_ = -1, out_write_ = -1;
  std::string shown_;
  std::size_t seen_ = 0;
};

class ExportDialogConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    here_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    before_ = ui::install(terminal_.adapter());
  }
  void TearDown() override {
    ui::install(std::move(before_));
    std::filesystem::current_path(here_);
  }
  std::tuple<bool, std::string, std::string> run(
      const std::string& format, std::vector<std::pair<std::string, std::string>> script) {
    std::thread typist = terminal_.answer(std::move(script));
    Args a({Value("caller's name"), Value(format)});
    const bool ok = Registry::global().call("WExpXLS", a).logical();
    typist.join();
    return {ok, a[0].text(), a[1].text()};
  }

  test::TempDir dir_;
  Terminal terminal_;
  std::filesystem::path here_;
  std::unique_ptr<ui::Ui> before_;
};

const std::string kName = "Ingrese el nombre completo del archivo";
const std::string kFormat = "Formato de exportaci\xC3\xB3n [";
const std::string kOverwriteButtons = "sobreescribirlo ?\n  S\xC3\xAD / No [";

TEST_F(ExportDialogConsoleTest, TheSameOutcomesAsTheWindow) {
  // Confirm with a format picked by number; an empty name gets the bare
  // extension; Esc closes with 40 blanks and the caller's format.
  EXPECT_EQ(run("", {{kName, "datos"}, {kFormat, "2"}}),
            std::make_tuple(true, std::string("DATOS.XLS"), std::string("XL5")));
  EXPECT_NE(terminal_.shown().find("7) Texto (DAT) sin delimitadores (DAT)"), std::string::npos);
  EXPECT_EQ(run("", {{kName, ""}, {kFormat, "wk1"}}),
            std::make_tuple(true, std::string(".WK1"), std::string("WK1")));
  EXPECT_EQ(run("DBF", {{kName, "\x1b"}}),
            std::make_tuple(false, std::string(40, ' '), std::string("DBF")));

  // A fixed format is not asked; No to the overwrite question asks for the
  // name again with the completed one kept, Yes closes. The answers wait for
  // the buttons' prompt: keys typed while the question is still being shown
  // are dropped, as typed-ahead keys are before every question.
  std::ofstream("EXISTE.TXT") << "x";
  EXPECT_EQ(run("TXT", {{kName, "existe"},
                        {kOverwriteButtons, "n"},
                        {kName + " [EXISTE.TXT]", ""},
                        {kOverwriteButtons, "s"}}),
            std::make_tuple(true, std::string("EXISTE.TXT"), std::string("TXT")));
  EXPECT_NE(
      terminal_.shown().find("El archivo EXISTE.TXT ya existe, \xC2\xBF desea sobreescribirlo ?"),
      std::string::npos)
      << terminal_.shown();
}

TEST_F(ExportDialogConsoleTest, TheFilePickerTakesATypedPath) {
  std::thread typist = terminal_.answer({{"Archivo: ", "carta.rtf"}});
  EXPECT_EQ(test::callProcedure("xgetFile", {"Riched Text Format:RTF"}).text(),
            utf8ToLatin1((dir_ / "carta.rtf").string()));
  typist.join();
  EXPECT_NE(terminal_.shown().find("[Seleccionar archivo]\n  Riched Text Format (*.rtf)"),
            std::string::npos);
  typist = terminal_.answer({{"Archivo: ", ""}});
  EXPECT_EQ(test::callProcedure("xgetFile").text(), "");
  typist.join();
  EXPECT_NE(terminal_.shown().find("DBF (dBASE) (*.dbf)"), std::string::npos);
}

TEST_F(ExportDialogConsoleTest, TheGridMenuAsAChoice) {
  // No form, no grid: the export entry does nothing, and says nothing.
  std::thread typist = terminal_.answer({{"Opci\xC3\xB3n", "2"}});
  EXPECT_TRUE(test::callProcedure("xPopUp", {"GRIDMENU"}).logical());
  typist.join();
  EXPECT_NE(terminal_.shown().find("  1) Listar por impresora\n  2) Exportar a un archivo\n"
                                   "  3) Abrir en Microsoft Excel\n"),
            std::string::npos);
  EXPECT_EQ(terminal_.shown().find(kName), std::string::npos);
  typist = terminal_.answer({{"Opci\xC3\xB3n", ""}});
  EXPECT_FALSE(test::callProcedure("xPopUp", {"gridmenu"}).logical());
  typist.join();
  EXPECT_FALSE(test::callProcedure("xPopUp", {"sinmenu"}).logical());
}

}  // namespace
}  // namespace kex::worktable
