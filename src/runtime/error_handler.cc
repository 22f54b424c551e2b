#include "runtime/error_handler.h"

#include <optional>
#include <string>

#include "runtime/environment.h"
#include "runtime/ui.h"

namespace kex {
namespace {

// The exit status when the user gives up (Esc on a busy file, "Abortar" on
// the printer): stopped by the user, apart from a fatal database error (2).
constexpr int kUserStop = 1;

bool& handlerOn() {
  static bool on = true;
  return on;
}

// Switches the handler off for one scope.
class HandlerOff {
 public:
  HandlerOff() : was_(handlerOn()) { handlerOn() = false; }
  ~HandlerOff() { handlerOn() = was_; }
  HandlerOff(const HandlerOff&) = delete;
  HandlerOff& operator=(const HandlerOff&) = delete;

 private:
  bool was_;
};

// Output goes to the screen while the handler shows its message, and back
// to where it went afterwards.
class OutputOnScreen {
 public:
  OutputOnScreen() : device_(environment().output_device) { environment().output_device = "SCR"; }
  ~OutputOnScreen() { environment().output_device = device_; }
  OutputOnScreen(const OutputOnScreen&) = delete;
  OutputOnScreen& operator=(const OutputOnScreen&) = delete;

 private:
  std::string device_;
};

// Shows a text in the message window and waits for a key. The window is
// closed again unless it was open before (or always, for `always_close`).
std::optional<int> showAndWait(std::string_view text, bool always_close) {
  OutputOnScreen screen;
  ui::Ui& ui = ui::current();
  const bool was_open = ui.messageWindowOpen();
  ui.openMessageWindow(text);
  const std::optional<int> key = ui.waitKey(errorHandlerOptions().wait);
  if (always_close || !was_open) ui.closeMessageWindow();
  return key;
}

[[noreturn]] void report(const Error& e) {
  ui::Ui& ui = ui::current();
  ui::MessageBox box;
  box.text = e.what();
  box.title = ui.activeCaption();
  box.icon = ui::Icon::kStop;
  box.buttons = ui::Buttons::kOk;
  ui.message(box);
  throw ReportedError(e);
}

// Repeats an operation once with the handler off; a failure is reported.
void repeatOnce(const std::function<void()>& operation) {
  HandlerOff off;
  try {
    operation();
  } catch (const ReportedError&) {
    throw;
  } catch (const Error& again) {
    report(again);
  }
}

}  // namespace

ErrorHandlerOptions& errorHandlerOptions() {
  static ErrorHandlerOptions options;
  return options;
}

bool errorHandlerActive() { return handlerOn(); }

void withErrorHandler(const std::function<void()>& operation) {
  if (!handlerOn()) {
    operation();
    return;
  }
  int index_repeats = 0;
  int unattended = 0;
  // True when the wait for a key should end in a report: no one can press
  // a key and the retries are used up.
  const auto givenUp = [&](const Error& e) {
    if (ui::current().hasKeyboard()) return false;
    return !e.repeatCanMend() || unattended++ >= errorHandlerOptions().unattended_retries;
  };
  for (;;) {
    try {
      operation();
      return;
    } catch (const ReportedError&) {
      throw;
    } catch (const Error& e) {
      if (e.isBusy()) {
        if (givenUp(e)) report(e);
        if (showAndWait(e.what(), false) == ui::kKeyEsc) throw FatalStop(e.what(), kUserStop);
        continue;
      }
      switch (e.kind()) {
        case ErrorKind::kPrinterNotReady: {
          if (givenUp(e)) report(e);
          const std::optional<int> key = showAndWait(kPrinterNotReady, true);
          if (key == 'a' || key == 'A') throw FatalStop(std::string(kPrinterNotReady), kUserStop);
          continue;
        }
        case ErrorKind::kIndexMissing:
          if (index_repeats++ < errorHandlerOptions().index_repeats) continue;
          report(e);
        default:
          repeatOnce(operation);
          return;
      }
    }
  }
}

}  // namespace kex
