#include "runtime/ui.h"

#include "base/error.h"

namespace kex::ui {
namespace {
std::unique_ptr<Ui>& slot() {
  static std::unique_ptr<Ui> ui;
  return ui;
}
}  // namespace

Ui& current() {
  if (!slot()) throw Error(ErrorKind::kOther, "no user interface installed");
  return *slot();
}

std::unique_ptr<Ui> install(std::unique_ptr<Ui> ui) {
  std::swap(slot(), ui);
  return ui;
}

}  // namespace kex::ui
