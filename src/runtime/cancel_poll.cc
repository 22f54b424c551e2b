/*
 * Takes at most one key from the current Ui without waiting and turns Esc into a Yes/No box whose
 * answer sets the caller's flag; a flag already set skips both.
 */
#include "runtime/cancel_poll.h"

#include "runtime/help.h"
#include "runtime/ui.h"

namespace kex {

void cancelPoll(std::string_view question, std::string_view /*notice*/, bool& cancelled) {
  if (cancelled) return;
  ui::Ui& ui = ui::current();
  const std::optional<int> key = ui.pollKey();
  if (key == ui::kKeyF1) helpKey();
  if (!key || *key != ui::kKeyEsc) return;
  cancelled = false;
  ui::MessageBox box;
  box.text = std::string(question);
  box.title = ui.activeCaption();
  box.icon = ui::Icon::kQuestion;
  box.buttons = ui::Buttons::kYesNo;
  box.default_button = 2;
  cancelled = ui.message(box) == ui::Answer::kYes;
}

}  // namespace kex
