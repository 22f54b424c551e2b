// The console's print dialog: the printers CUPS knows, listed at the
// terminal, one picked by number or name (Enter: the default printer).
#pragma once

#include <optional>
#include <string_view>

#include "runtime/console_dialogs.h"
#include "runtime/ui.h"

namespace kex::ui {

// None when there is no printer (said on the status stream, under the
// caption) or the user cancels; without a terminal, the default printer.
std::optional<PrinterChoice> askPrinter(ConsoleIo io, std::string_view caption);

}  // namespace kex::ui
