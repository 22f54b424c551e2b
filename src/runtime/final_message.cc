#include "runtime/final_message.h"

#include "runtime/ui.h"
#include "runtime/value_text.h"

namespace kex {

void finalMessage(const Value& value) {
  ui::Ui& ui = ui::current();
  ui::MessageBox box;
  box.text = valueText(value, ValueTextForm::kStatusLine);
  box.title = ui.activeCaption();
  box.icon = ui::Icon::kExclamation;
  box.buttons = ui::Buttons::kOk;
  ui.message(box);
}

}  // namespace kex
