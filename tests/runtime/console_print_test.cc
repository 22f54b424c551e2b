// Printing from the console adapter through a private CUPS scheduler.
#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "print_server.h"
#include "runtime/console_ui.h"
#include "terminal_typist.h"

namespace kex::ui {
namespace {

// Runs the console adapter's print dialog and line printing against a CUPS scheduler that belongs
// to the fixture. SetUp points libcups at that scheduler's socket before a test adds its queues,
// and TearDown undoes it. Since gtest builds a new fixture for each test, queues and the default
// printer don't carry over. Printed text is checked by reading back what the server received for a
// queue.
class ConsolePrint : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.running()) GTEST_SKIP() << server_.why();
    cupsSetServer(server_.socket().c_str());
    // No terminal: keys from /dev/null, messages to /dev/null.
    null_ = ::open("/dev/null", O_RDWR);
  }
  void TearDown() override {
    cupsSetServer(nullptr);
    // TearDown also runs after a skip in SetUp, when null_ is still -1.
    if (null_ >= 0) ::close(null_);
  }
  test::PrintServer server_;
  int null_ = -1;
};

TEST_F(ConsolePrint, SpoolsTheLinesAsPlainText) {
  const auto out = server_.addPrinter("listados");
  ConsoleUi ui(null_, null_, null_);
  ASSERT_TRUE(ui.printLines(PrinterChoice{"listados"},
                            {"Documento   Fecha", "FC 00017    01/07/25", "A\xF1o \xBFs\xED?"}));
  // The Latin-1 input arrives as UTF-8, so \xF1 becomes \xC3\xB1, and each line ends in a newline.
  const std::string want =
      "Documento   Fecha\nFC 00017    01/07/25\nA\xC3\xB1o \xC2\xBFs\xC3\xAD?\n";
  EXPECT_EQ(server_.received(out, want.size()), want);
}

TEST_F(ConsolePrint, WithoutATerminalTheDialogTakesTheDefaultPrinter) {
  server_.addPrinter("otra");
  const auto out = server_.addPrinter("principal", /*make_default=*/true);
  ConsoleUi ui(null_, null_, null_);
  const std::optional<PrinterChoice> choice = ui.printDialog();
  ASSERT_TRUE(choice);
  // An empty name stands for the default printer; printLines resolves it below.
  EXPECT_EQ(choice->name, "");
  ASSERT_TRUE(ui.printLines(*choice, {"uno"}));
  EXPECT_EQ(server_.received(out, 4), "uno\n");
}

TEST_F(ConsolePrint, AtATerminalThePrinterIsChosenByNumberOrName) {
  server_.addPrinter("alfa");
  server_.addPrinter("beta", /*make_default=*/true);
  int prompts[2];
  ASSERT_EQ(::pipe(prompts), 0);
  struct Case {
    std::vector<std::string> typed;
    std::optional<std::string> chosen;
  } cases[] = {
      {{"2"}, "beta"},
      {{"ALFA"}, "alfa"},
      {{""}, ""},                    // the default printer
      {{"7", "zeta", "1"}, "alfa"},  // no such printer: asked again
      {{"c"}, std::nullopt},         // cancelled
  };
  for (const auto& c : cases) {
    test::Pty pty;
    // Each entry is typed only once a prompt ending in "): " shows in the pipe, so "7", "zeta",
    // "1" answers three prompts in turn.
    test::Typist typist(pty, prompts[0], "): ", c.typed);
    ConsoleUi ui(pty.terminal(), prompts[1], prompts[1]);
    const std::optional<PrinterChoice> choice = ui.printDialog();
    // Must stop on a mismatch, because c.chosen is dereferenced below whenever there is a choice.
    ASSERT_EQ(choice.has_value(), c.chosen.has_value()) << c.typed.back();
    if (choice) {
      EXPECT_EQ(choice->name, *c.chosen);
    }
  }
  ::close(prompts[0]);
  ::close(prompts[1]);
}

TEST_F(ConsolePrint, AStoppedOrUnknownPrinterIsNotReady) {
  server_.addPrinter("parada");
  server_.stopPrinter("parada");
  ConsoleUi ui(null_, null_, null_);
  EXPECT_FALSE(ui.printLines(PrinterChoice{"parada"}, {"x"}));
  EXPECT_FALSE(ui.printLines(PrinterChoice{"ninguna"}, {"x"}));
  // No default printer was chosen: printing to "the default" fails too.
  EXPECT_FALSE(ui.printLines(PrinterChoice{}, {"x"}));
}

}  // namespace
}  // namespace kex::ui
