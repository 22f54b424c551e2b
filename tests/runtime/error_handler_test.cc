#include "runtime/error_handler.h"

#include "runtime/environment.h"
#include "scripted_fixture.h"

namespace kex {
namespace {

using std::chrono::milliseconds;

// An operation that fails with the given errors, one per call, then
// succeeds.
struct Flaky {
  std::vector<ErrorKind> failures;
  std::string text = "Archivo en uso por otro usuario";
  int calls = 0;
  void operator()() {
    const auto i = static_cast<std::size_t>(calls++);
    if (i < failures.size()) throw Error(failures[i], text);
  }
};

class ErrorHandler : public test::ScriptedUiTest {
 protected:
  void SetUp() override {
    ScriptedUiTest::SetUp();
    errorHandlerOptions() = ErrorHandlerOptions{};
  }
  void TearDown() override {
    errorHandlerOptions() = ErrorHandlerOptions{};
    ScriptedUiTest::TearDown();
  }
  void run(Flaky& op) {
    withErrorHandler([&] { op(); });
  }
};

TEST_F(ErrorHandler, ABusyFileIsRetriedUntilFree) {
  for (ErrorKind kind : {ErrorKind::kFileInUse, ErrorKind::kRecordInUse, ErrorKind::kFileCannotOpen,
                         ErrorKind::kFileCannotLock, ErrorKind::kAccessDenied}) {
    Flaky op{{kind, kind, kind}};
    ui().pressKey('x');  // a key other than Esc retries at once, as no key does
    run(op);
    EXPECT_EQ(op.calls, 4);
  }
  // Each failure showed its own text in the message window, waited 2 s for a
  // key and closed the window again.
  ASSERT_EQ(ui().messageWindowTexts().size(), 15u);
  EXPECT_EQ(ui().messageWindowTexts()[0], "Archivo en uso por otro usuario");
  ASSERT_EQ(ui().waits().size(), 15u);
  EXPECT_EQ(ui().waits()[0], milliseconds(2000));
  EXPECT_FALSE(ui().messageWindowOpen());
  EXPECT_TRUE(ui().messages().empty());
}

TEST_F(ErrorHandler, EscWhileBusyEndsTheProgram) {
  Flaky op{{ErrorKind::kRecordInUse, ErrorKind::kRecordInUse, ErrorKind::kRecordInUse}};
  ui().pressKeyAfterPolls(2, ui::kKeyEsc);  // at the second wait
  try {
    run(op);
    ADD_FAILURE() << "Esc did not end the program";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.exitStatus(), 1);  // stopped by the user, not a fatal database error (2)
  }
  EXPECT_EQ(op.calls, 2);
}

TEST_F(ErrorHandler, AMessageWindowOpenBeforeStaysOpen) {
  ui().openMessageWindow("Procesando");
  Flaky op{{ErrorKind::kFileInUse}};
  run(op);
  EXPECT_TRUE(ui().messageWindowOpen());
}

// The printer question is closed after its answer even when a message
// window was open before (a busy file's message leaves that window open).
TEST_F(ErrorHandler, ThePrinterQuestionClosesAWindowOpenBefore) {
  ui().openMessageWindow("Imprimiendo");
  Flaky op{{ErrorKind::kPrinterNotReady}};
  ui().pressKey('r');
  run(op);
  EXPECT_EQ(op.calls, 2);
  EXPECT_FALSE(ui().messageWindowOpen());
}

TEST_F(ErrorHandler, ThePrinterNotReadyAsksToRetryOrAbort) {
  environment().output_device = "PRN";
  Flaky op{{ErrorKind::kPrinterNotReady, ErrorKind::kPrinterNotReady}};
  ui().pressKey('r');
  std::vector<std::string> devices;
  withErrorHandler([&] {
    devices.push_back(environment().output_device);
    op();
  });
  EXPECT_EQ(op.calls, 3);
  ASSERT_EQ(ui().messageWindowTexts().size(), 2u);
  EXPECT_EQ(ui().messageWindowTexts()[0], kPrinterNotReady);
  EXPECT_EQ(ui().messageWindowTexts()[0], "Impresora no esta lista. Reintentar/Abortar?");
  EXPECT_FALSE(ui().messageWindowOpen());
  // Output went to the screen for the message only.
  EXPECT_EQ(devices, (std::vector<std::string>{"PRN", "PRN", "PRN"}));
  EXPECT_EQ(environment().output_device, "PRN");

  for (int key : {'a', 'A'}) {
    Flaky again{{ErrorKind::kPrinterNotReady, ErrorKind::kPrinterNotReady}};
    ui().pressKey(key);
    EXPECT_THROW(run(again), FatalStop);
    EXPECT_EQ(again.calls, 1);
  }
}

// Notes where output goes at the moment the message window opens.
class DeviceRecordingUi : public ui::ScriptedUi {
 public:
  void openMessageWindow(std::string_view text) override {
    devices.push_back(environment().output_device);
    ScriptedUi::openMessageWindow(text);
  }
  std::vector<std::string> devices;
};

TEST_F(ErrorHandler, WhilePrintingTheMessageGoesToTheScreen) {
  auto recording = std::make_unique<DeviceRecordingUi>();
  DeviceRecordingUi& ui = *recording;
  auto previous = ui::install(std::move(recording));
  environment().output_device = "PRN";
  for (ErrorKind kind : {ErrorKind::kPrinterNotReady, ErrorKind::kFileInUse}) {
    Flaky op{{kind}};
    std::vector<std::string> during_operation;
    withErrorHandler([&] {
      during_operation.push_back(environment().output_device);
      op();
    });
    EXPECT_EQ(during_operation, (std::vector<std::string>{"PRN", "PRN"}));
  }
  EXPECT_EQ(ui.devices, (std::vector<std::string>{"SCR", "SCR"}));
  EXPECT_EQ(environment().output_device, "PRN");
  ui::install(std::move(previous));
}

TEST_F(ErrorHandler, AMissingIndexIsRepeatedSilentlyUpToTheLimit) {
  Flaky op{{ErrorKind::kIndexMissing, ErrorKind::kIndexMissing, ErrorKind::kIndexMissing}};
  run(op);
  EXPECT_EQ(op.calls, 4);
  EXPECT_TRUE(ui().messages().empty());
  EXPECT_TRUE(ui().messageWindowTexts().empty());

  // An index that never comes back is reported instead of looping for ever.
  Flaky gone{std::vector<ErrorKind>(100, ErrorKind::kIndexMissing), "Falta el indice"};
  EXPECT_THROW(run(gone), ReportedError);
  EXPECT_EQ(gone.calls, 4);
  ASSERT_EQ(ui().messages().size(), 1u);
  EXPECT_EQ(ui().messages()[0].box.text, "Falta el indice");
}

TEST_F(ErrorHandler, AnyOtherErrorIsRepeatedOnceThenReported) {
  Flaky once{{ErrorKind::kIo}};
  run(once);
  EXPECT_EQ(once.calls, 2);
  EXPECT_TRUE(ui().messages().empty());

  Flaky twice{{ErrorKind::kIo, ErrorKind::kIo}, "No se puede escribir"};
  try {
    run(twice);
    FAIL() << "no error";
  } catch (const ReportedError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kIo);
    EXPECT_STREQ(e.what(), "No se puede escribir");
  }
  EXPECT_EQ(twice.calls, 2);
  ASSERT_EQ(ui().messages().size(), 1u);
  EXPECT_EQ(ui().messages()[0].box.text, "No se puede escribir");
  EXPECT_EQ(ui().messages()[0].box.icon, ui::Icon::kStop);

  // During the repeat the handler is off: even a busy file is reported.
  Flaky mixed{{ErrorKind::kSyntax, ErrorKind::kFileInUse}};
  EXPECT_THROW(run(mixed), ReportedError);
  EXPECT_EQ(mixed.calls, 2);
  EXPECT_TRUE(errorHandlerActive());  // and in force again afterwards
}

TEST_F(ErrorHandler, NestedHandlersReportOnce) {
  Flaky inner{{ErrorKind::kOther, ErrorKind::kOther}};
  int outer_calls = 0;
  EXPECT_THROW(withErrorHandler([&] {
                 ++outer_calls;
                 run(inner);
               }),
               ReportedError);
  EXPECT_EQ(outer_calls, 1);
  EXPECT_EQ(ui().messages().size(), 1u);
}

TEST_F(ErrorHandler, OtherExceptionsPassThrough) {
  int calls = 0;
  EXPECT_THROW(withErrorHandler([&] {
                 ++calls;
                 throw std::logic_error("bug");
               }),
               std::logic_error);
  EXPECT_THROW(withErrorHandler([] { throw FatalStop("stop"); }), FatalStop);
  EXPECT_EQ(calls, 1);
}

TEST_F(ErrorHandler, WithoutAKeyboardBusyRetriesEndInAReport) {
  ui().setKeyboard(false);
  errorHandlerOptions().unattended_retries = 3;
  for (ErrorKind kind : {ErrorKind::kAccessDenied, ErrorKind::kPrinterNotReady}) {
    Flaky never{std::vector<ErrorKind>(100, kind), "Acceso denegado al archivo x.dbf"};
    EXPECT_THROW(run(never), ReportedError);
    EXPECT_EQ(never.calls, 4);
  }
  EXPECT_EQ(ui().waits().size(), 6u);
  ASSERT_EQ(ui().messages().size(), 2u);
  EXPECT_EQ(ui().messages()[0].box.text, "Acceso denegado al archivo x.dbf");

  // A file that frees itself within the retries is no error.
  Flaky soon{{ErrorKind::kFileInUse, ErrorKind::kFileInUse}};
  run(soon);
  EXPECT_EQ(soon.calls, 3);
}

TEST_F(ErrorHandler, TheWaitIsConfigurable) {
  errorHandlerOptions().wait = milliseconds(5);
  Flaky op{{ErrorKind::kFileInUse}};
  run(op);
  ASSERT_EQ(ui().waits().size(), 1u);
  EXPECT_EQ(ui().waits()[0], milliseconds(5));
}

}  // namespace
}  // namespace kex
