// Printer redirection through a private CUPS scheduler: queues whose
// device is a file, a FIFO standing for a device, and a file-backed default
// printer.
#include "office/printer_redirect.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/error.h"
#include "runtime/error_handler.h"
#include "runtime/failure_report.h"
#include "runtime/print_server.h"
#include "runtime/scripted_fixture.h"

namespace kex::util {
namespace {

namespace fs = std::filesystem;

// Every byte value, control codes of a character printer among them.
std::string everyByte() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return "\x1b@\x1b"
         "E" +
         bytes + "\r\n\x0c";
}

class PrinterRedirect : public test::ScriptedUiTest {
 protected:
  void SetUp() override {
    ScriptedUiTest::SetUp();
    if (!server_.running()) GTEST_SKIP() << server_.why();
    cupsSetServer(server_.socket().c_str());
    const char* before = std::getenv("TMPDIR");
    if (before) tmpdir_before_ = before;
    setenv("TMPDIR", spool_dir_.path().c_str(), 1);
    errorHandlerOptions().wait = std::chrono::milliseconds(1);
  }
  void TearDown() override {
    if (tmpdir_before_) {
      setenv("TMPDIR", tmpdir_before_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    cupsSetServer(nullptr);
    errorHandlerOptions() = ErrorHandlerOptions{};
    ScriptedUiTest::TearDown();
  }
  bool showedPrinterMessage() {
    const auto& texts = ui().messageWindowTexts();
    return std::find(texts.begin(), texts.end(), std::string(kPrinterNotReady)) != texts.end();
  }

  test::PrintServer server_;
  test::TempDir ports_;
  test::TempDir spool_dir_;
  std::optional<std::string> tmpdir_before_;
};

TEST_F(PrinterRedirect, TheBytesArriveUnchangedAtAFilePort) {
  const fs::path port = ports_ / "puerto.prn";
  server_.addPortPrinter("Epson", "file:" + port.string());
  xPrint("  EPSON ");  // the whole name, any case, without its edge blanks
  EXPECT_EQ(printerOutputFile(), port.string());
  const std::string bytes = everyByte();
  lpr(bytes.substr(0, 100));
  lpr(bytes.substr(100));
  xPrint("");
  EXPECT_EQ(printerOutputFile(), "");
  EXPECT_EQ(test::readFile(port), bytes);
  EXPECT_TRUE(fs::is_empty(spool_dir_.path())) << "a file port needs no spool file";
}

TEST_F(PrinterRedirect, ADevicePortIsSpooledAndCopiedWhenTheRedirectionEnds) {
  const fs::path device = ports_ / "lp0";  // a FIFO: a port that is no ordinary file
  ASSERT_EQ(::mkfifo(device.c_str(), 0600), 0);
  server_.addPortPrinter("Matriz", "file://" + device.string());
  xPrint("matriz");
  const fs::path spool = spool_dir_ / "mylp0.txt";
  EXPECT_EQ(printerOutputFile(), spool.string());
  const std::string bytes = everyByte();
  lpr(bytes);
  EXPECT_EQ(test::readFile(spool), bytes) << "spooled while the redirection lasts";

  // The port is open at both ends before the copy, so that neither the copy
  // nor the test waits for the other to open it; the test's own writing end
  // closed after the copy ends what the port reads, even when the copy never
  // came.
  const int port = ::open(device.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(port, 0);
  const int held = ::open(device.c_str(), O_WRONLY);
  ASSERT_GE(held, 0);
  xPrint("");
  ::close(held);
  ::fcntl(port, F_SETFL, 0);
  std::string arrived;
  char buf[512];
  ssize_t n;
  while ((n = ::read(port, buf, sizeof buf)) > 0) arrived.append(buf, static_cast<std::size_t>(n));
  ::close(port);
  EXPECT_EQ(arrived, bytes);
  EXPECT_FALSE(fs::exists(spool)) << "deleted once it reached the port";
}

TEST_F(PrinterRedirect, ANameOfNoPrinterGoesToTheDefaultPrinter) {
  const fs::path port = ports_ / "epson.prn";
  server_.addPortPrinter("Epson", "file:" + port.string());
  const fs::path office = server_.addPrinter("Oficina", /*make_default=*/true);
  xPrint("Eps");  // a beginning of a name is no name
  EXPECT_EQ(printerOutputFile(), "");
  const std::string bytes =
      "Cuenta \xF1"
      "and\xFA\r\n\x0c";
  lpr(bytes);
  xPrint("");
  EXPECT_EQ(server_.received(office, bytes.size()), bytes);
  EXPECT_FALSE(fs::exists(port));
}

// The error handler's question stays; before it the status line names the
// queue and its state as the scheduler gives it, at every try.
TEST_F(PrinterRedirect, AStoppedQueueGivesTheErrorHandlersPrinterMessageAndWhy) {
  server_.addPrinter("Oficina", /*make_default=*/true);
  server_.stopPrinter("Oficina");
  xPrint("ninguna");
  lpr("x");
  ui().pressKey('r');  // repeat: still stopped
  ui().pressKey('a');  // give up
  EXPECT_THROW(xPrint(""), FatalStop);
  EXPECT_TRUE(showedPrinterMessage());
  const std::string why = "Impresora Oficina: detenida (paused)";
  EXPECT_EQ(lastFailure().substr(0, why.size()), why) << lastFailure();
  EXPECT_EQ(std::count(ui().statuses().begin(), ui().statuses().end(), lastFailure()), 2);
}

TEST_F(PrinterRedirect, NoSchedulerIsNamedAsTheCause) {
  const std::string nowhere = (ports_ / "no-cups.sock").string();
  cupsSetServer(nowhere.c_str());
  xPrint("Oficina");
  lpr("x");
  ui().pressKey('a');
  EXPECT_THROW(xPrint(""), FatalStop);
  EXPECT_TRUE(showedPrinterMessage());
  EXPECT_NE(lastFailure().find("servidor de impresi"), std::string::npos) << lastFailure();
  EXPECT_NE(lastFailure().find(nowhere), std::string::npos) << lastFailure();
}

TEST_F(PrinterRedirect, AFailedCopyToThePortKeepsTheSpoolFile) {
  server_.addPortPrinter("Matriz", "file:/dev/kex-no-such-port");
  xPrint("Matriz");
  const fs::path spool = spool_dir_ / "mykex-no-such-port.txt";
  ASSERT_EQ(printerOutputFile(), spool.string());
  lpr("factura 17\r\n");
  ui().pressKey('a');
  EXPECT_THROW(xPrint(""), FatalStop);
  EXPECT_TRUE(showedPrinterMessage());
  EXPECT_EQ(test::readFile(spool), "factura 17\r\n") << "the printout is not lost";
  for (const std::string& named :
       {std::string("Impresora Matriz: "),
        std::string("/dev/kex-no-such-port: no existe el archivo"), spool.string()}) {
    EXPECT_NE(lastFailure().find(named), std::string::npos) << lastFailure();
  }
}

TEST_F(PrinterRedirect, OutputStillHeldWhenTheProgramEndsIsPrinted) {
  const fs::path office = server_.addPrinter("Oficina", /*make_default=*/true);
  const fs::path script = ports_ / "imprime.kex";
  { std::ofstream(script) << "lpr \"sin cerrar\"\n"; }
  ASSERT_EQ(test::runCommand("CUPS_SERVER='" + server_.socket() + "' " KEX_CLI_PATH " run '" +
                             script.string() + "' >/dev/null 2>&1"),
            0);
  EXPECT_EQ(server_.received(office, 10), "sin cerrar");
}

}  // namespace
}  // namespace kex::util
