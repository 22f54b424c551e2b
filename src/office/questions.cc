#include "office/questions.h"

#include <string>
#include <vector>

#include "base/error.h"
#include "base/latin1.h"
#include "runtime/ui.h"

namespace kex {
namespace {

using namespace kex::literals;

int ask(std::string_view message, ui::Buttons buttons) {
  ui::MessageBox box;
  box.text = std::string(message);
  box.title = std::string("Confirmación de usuario"_l1);
  box.icon = ui::Icon::kQuestion;
  box.buttons = buttons;
  box.default_button = 2;  // No
  return static_cast<int>(ui::current().message(box));
}

}  // namespace

int askYN(std::string_view message) { return ask(message, ui::Buttons::kYesNo); }

int askYNC(std::string_view message) { return ask(message, ui::Buttons::kYesNoCancel); }

bool xxprint(std::string_view text) {
  const auto printer = ui::current().printDialog();
  if (!printer) return false;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t lf = text.find('\n', start);
    std::string_view line = text.substr(start, lf == std::string_view::npos ? lf : lf - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  if (!ui::current().printLines(*printer, lines)) {
    throw Error(ErrorKind::kPrinterNotReady, "Impresora no esta lista.");
  }
  return true;
}

}  // namespace kex
