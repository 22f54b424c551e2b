/*
 * Lets the user pick a printer from the destinations CUPS reports, by number or by name. The list
 * is fetched once, so the numbers keep their meaning while the prompt repeats. The result has
 * three forms: a named printer, an empty PrinterChoice for the default one, and none for a cancel
 * or an empty list.
 */
#include "runtime/console_print_dialog.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "base/latin1.h"
#include "runtime/cups_printer.h"

namespace kex::ui {
namespace {

std::string printerListing(const std::vector<CupsDestination>& destinations) {
  std::string listing;
  for (std::size_t i = 0; i < destinations.size(); ++i) {
    // The listing prints shown, while printerTyped compares and returns name.
    listing += "  " + std::to_string(i + 1) + ". " + utf8ToLatin1(destinations[i].shown) + "\n";
  }
  return listing;
}

// The printer a typed number or name picks; none for a text that names
// none.
std::optional<PrinterChoice> printerTyped(std::string_view typed,
                                          const std::vector<CupsDestination>& destinations) {
  // Text that does not start with a number converts to 0 and goes on to the names, as does a
  // number outside the list.
  const int n = std::atoi(std::string(typed).c_str());
  if (n >= 1 && n <= static_cast<int>(destinations.size())) {
    return PrinterChoice{utf8ToLatin1(destinations[static_cast<std::size_t>(n - 1)].name)};
  }
  for (const CupsDestination& d : destinations) {
    const std::string name = utf8ToLatin1(d.name);
    if (equalsNoCase(name, typed)) return PrinterChoice{name};
  }
  return std::nullopt;
}

}  // namespace

std::optional<PrinterChoice> askPrinter(ConsoleIo io, std::string_view caption) {
  const std::vector<CupsDestination> destinations = cupsDestinations();
  if (destinations.empty()) {
    io.status.endLine();
    io.status.write("[" + std::string(caption) + "] No hay impresoras instaladas.\n");
    return std::nullopt;
  }
  if (!io.keys.isTerminal()) return PrinterChoice{};  // the default printer
  presentQuestion(io, "[Imprimir]\n" + printerListing(destinations));
  for (;;) {
    const std::optional<std::string> line =
        askLine(io, "  Impresora (Enter: predeterminada, c: cancelar): ");
    if (!line) return std::nullopt;
    const std::string_view typed = trim(*line);
    // Enter takes the default printer, whereas end of input above cancels.
    if (typed.empty()) return PrinterChoice{};
    // Tested before the names, so a printer called "c" can be picked only by its number.
    if (typed == "c" || typed == "C") return std::nullopt;
    if (std::optional<PrinterChoice> p = printerTyped(typed, destinations)) return p;
  }
}

}  // namespace kex::ui
