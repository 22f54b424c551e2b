// xSubfile, the export of what a grid of the active form shows, and the
// shortcut menus of xPopUp, among them "gridmenu", which a right-click on
// any column heading of an application grid opens:
//   "Listar por impresora"      xSubfile("PRN")
//   "Exportar a un archivo"     xSubfile() - the export dialog asks
//   "Abrir en Microsoft Excel"  xSubfile("MSE")
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kex::worktable {

// The first grid among the active form's own controls (through the
// user-interface port) copied into a fresh work table: one column per grid
// column, named by the identifier of its heading (a second column of the
// same name is kex::Error(kArgument), before anything changes), typed by
// its values (numbers N with the decimals they need, up to 4; dates D;
// date-times T; logicals L; anything else C as wide as its longest text).
// With an empty option the export dialog asks for file and format (closing
// it exports nothing and leaves the work table as it was); otherwise the
// option is the format and the file name is empty. Then xexport, and the
// work table is closed with its layout (xuse). Nothing happens on a form
// without a grid.
void exportActiveGrid(std::string_view option);

// A shortcut menu: its entries and what each does.
struct ShortcutMenu {
  std::vector<std::string> entries;
  std::vector<std::function<void()>> actions;
};
// Registers (or replaces) the menu under the name, compared without regard
// to case; "gridmenu" is there from the start.
void registerShortcutMenu(std::string name, ShortcutMenu menu);
// xPopUp: shows the menu of that name and runs the action of the entry
// chosen; false for a name of no menu or a dismissed menu.
bool popUp(std::string_view name);

}  // namespace kex::worktable
