/*
 * Builds a message box from a value's status-line text and hands it to the current user interface.
 */
#include "runtime/final_message.h"

#include "runtime/status_line.h"
#include "runtime/ui.h"

namespace kex {

void finalMessage(const Value& value) {
  ui::Ui& ui = ui::current();
  ui::MessageBox box;
  box.text = valueText(value);
  box.title = ui.activeCaption();
  box.icon = ui::Icon::kExclamation;
  box.buttons = ui::Buttons::kOk;
  ui.message(box);
}

}  // namespace kex
