/*
 * Keeps the process's user-interface adapter in one slot and supplies the parts of the port that
 * need no screen: the answers behind each button set and the defaults for a key prompt and a
 * progress bar. A console adapter fills the slot when current() finds it empty.
 */
#include "runtime/ui.h"

#include "runtime/console_ui.h"
#include "runtime/progress_bar.h"

namespace kex::ui {
namespace {
std::unique_ptr<Ui>& slot() {
  static std::unique_ptr<Ui> ui;
  return ui;
}
}  // namespace

std::span<const Answer> buttonAnswers(Buttons buttons) {
  // The arrays are static because the returned span only points at them and must outlive the call.
  static constexpr Answer kOk[] = {Answer::kOk};
  static constexpr Answer kOkCancel[] = {Answer::kOk, Answer::kCancel};
  static constexpr Answer kYesNo[] = {Answer::kYes, Answer::kNo};
  static constexpr Answer kYesNoCancel[] = {Answer::kYes, Answer::kNo, Answer::kCancel};
  static constexpr Answer kRetryCancel[] = {Answer::kRetry, Answer::kCancel};
  static constexpr Answer kAbortRetryIgnore[] = {Answer::kAbort, Answer::kRetry, Answer::kIgnore};
  switch (buttons) {
    case Buttons::kOkCancel:
      return kOkCancel;
    case Buttons::kYesNo:
      return kYesNo;
    case Buttons::kYesNoCancel:
      return kYesNoCancel;
    case Buttons::kRetryCancel:
      return kRetryCancel;
    case Buttons::kAbortRetryIgnore:
      return kAbortRetryIgnore;
    case Buttons::kOk:
      break;
  }
  return kOk;
}

Answer defaultAnswer(const MessageBox& box) {
  const std::span<const Answer> buttons = buttonAnswers(box.buttons);
  // A default_button of 0 turns into a huge index and fails the bound test just as a too large one
  // does: for kYesNo, 2 gives kNo, while 0 or 3 gives kYes.
  const auto i = static_cast<std::size_t>(box.default_button - 1);
  return i < buttons.size() ? buttons[i] : buttons[0];
}

std::optional<int> Ui::askKey(std::string_view prompt) {
  openMessageWindow(prompt);
  std::optional<int> key;
  while (!key && hasKeyboard()) key = waitKey(std::chrono::milliseconds(500));
  closeMessageWindow();
  return key;
}

std::unique_ptr<ProgressBar> Ui::newProgressBar() { return std::make_unique<ProgressBar>(); }

Ui& current() {
  if (!slot()) slot() = std::make_unique<ConsoleUi>();
  return *slot();
}

std::unique_ptr<Ui> install(std::unique_ptr<Ui> ui) {
  // After the swap the parameter holds the former adapter, or null when none was made yet.
  std::swap(slot(), ui);
  return ui;
}

}  // namespace kex::ui
