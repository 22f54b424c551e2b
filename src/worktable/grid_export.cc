/*
 * Copies the active form's grid into a fresh work table, exports it through exportWorkTable and
 * closes the table again. Headings become column names, and a scan of the cell values gives each
 * column its type, width and decimals before the table is declared. Whatever can stop the export
 * early, such as a missing grid, duplicate names or a cancelled dialog, comes before the session's
 * begin(), so the previous work table survives it. The shortcut menus kept here start that export
 * or run actions registered elsewhere.
 */
#include "worktable/grid_export.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "base/error.h"
#include "base/latin1.h"
#include "runtime/ui.h"
#include "runtime/value_text.h"
#include "worktable/export.h"
#include "worktable/export_dialog.h"
#include "worktable/export_names.h"
#include "worktable/work_session.h"
#include "worktable/workspace.h"
#include "worktable/worktable_messages.h"

namespace kex::worktable {
namespace {

constexpr int kMaxTextWidth = 254;
constexpr int kMaxDecimals = 4;

struct GridColumn {
  std::string name;
  char type = 'C';
  int width = 1;
  int decimals = 0;
};

// Finds the fewest decimals that show the number: 2.5 fails at d = 0 (2.5 against 3) and passes at
// d = 1 (25 against 25), giving 1. The tolerance absorbs binary rounding noise, and a value like
// 1/3 that never fits gets the maximum.
int decimalsOf(double n) {
  for (int d = 0; d < kMaxDecimals; ++d) {
    const double scaled = n * std::pow(10.0, d);
    if (std::fabs(scaled - std::round(scaled)) < 1e-6) return d;
  }
  return kMaxDecimals;
}

// Digits before the point, at least one: 0.5 gives 1 and 250 gives 3. Values below 1 return early
// because log10 would be negative, or minus infinity for zero.
int digitsOf(double n) {
  const double a = std::fabs(n);
  return a < 1 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
}

// The column's type from its values: one kind throughout (empty cells
// aside), else text.
GridColumn typed(std::string name, const ui::GridContents& grid, std::size_t c) {
  GridColumn column{std::move(name)};
  std::set<char> kinds;
  int int_digits = 1;
  for (const auto& row : grid.rows) {
    // Rows may be shorter than the heading list; a cell that is not there counts as empty.
    if (c >= row.size() || row[c].isNull() || row[c].isUndefined()) continue;
    const Value& v = row[c];
    kinds.insert(v.kind());
    if (v.isNumber()) {
      column.decimals = std::max(column.decimals, decimalsOf(v.number()));
      // A minus sign takes up one position, so it counts as a digit.
      int_digits = std::max(int_digits, digitsOf(v.number()) + (v.number() < 0 ? 1 : 0));
    } else if (v.isText()) {
      column.width = std::max(column.width, static_cast<int>(trimRight(v.text()).size()));
    }
  }
  // Mixed kinds, and a column with no values at all, keep the initial type C; the latter also
  // keeps width 1.
  if (kinds.size() == 1 && *kinds.begin() != 'C') {
    column.type = *kinds.begin() == 'N' ? 'N' : *kinds.begin();
    // The widest integer part and the most decimals may come from different rows: 1234 and -12.25
    // give 4 digits and 2 decimals, so width 4 + 2 + 1 = 7 with the point.
    if (column.type == 'N') column.width = int_digits + (column.decimals ? column.decimals + 1 : 0);
    if (column.type != 'N' && column.type != 'D' && column.type != 'T' && column.type != 'L') {
      column.type = 'C';
    }
  }
  // Runs after the type is settled, because only a text column has to hold its numbers and dates
  // as text. The text form measured here must be the one exportActiveGrid stores, or values could
  // be wider than their column.
  if (column.type == 'C') {
    column.decimals = 0;
    for (const auto& row : grid.rows) {
      if (c < row.size() && !row[c].isText() && !row[c].isNull())
        column.width = std::max(
            column.width, static_cast<int>(valueText(row[c], ValueTextForm::kStatusLine).size()));
    }
    column.width = std::min(column.width, kMaxTextWidth);
  }
  return column;
}

// The initial menu is filled in once, on first use, so a later registration under "gridmenu"
// replaces it for good. Keys are upper case, as popUp looks them up.
std::map<std::string, ShortcutMenu>& menus() {
  static std::map<std::string, ShortcutMenu> m = [] {
    std::map<std::string, ShortcutMenu> initial;
    initial["GRIDMENU"] =
        ShortcutMenu{{"Listar por impresora", "Exportar a un archivo", "Abrir en Microsoft Excel"},
                     {[] { exportActiveGrid("PRN"); }, [] { exportActiveGrid(""); },
                      [] { exportActiveGrid("MSE"); }}};
    return initial;
  }();
  return m;
}

}  // namespace

void exportActiveGrid(std::string_view option) {
  const std::optional<ui::GridContents> grid = ui::current().activeFormGrid();
  if (!grid || grid->headings.empty()) return;
  std::vector<GridColumn> columns;
  std::set<std::string> names;
  for (std::size_t c = 0; c < grid->headings.size(); ++c) {
    std::string name = columnIdentifier(grid->headings[c]);
    // Different headings can meet in one name: "Fecha 1" and "Fecha-1" both become FECHA_1.
    if (!names.insert(name).second) throw Error(ErrorKind::kArgument, msg::duplicateColumn(name));
    columns.push_back(typed(std::move(name), *grid, c));
  }
  std::string file;
  std::string code(trim(option));
  // With an option given, the dialog is skipped and file stays empty.
  if (code.empty()) {
    if (!exportDialog(file, code) || trim(code).empty()) return;
  }
  CurrentTableGuard keep;  // the grid's table is current again at the end
  WorkSession& session = WorkSession::global();
  // Columns can be declared only between begin() and end(), and the rows are added once end() has
  // made the table available.
  session.begin();
  for (const GridColumn& c : columns) {
    session.newAttribute(c.name, std::string(1, c.type), c.width,
                         c.type == 'N' ? std::optional<int>(c.decimals) : std::nullopt);
  }
  session.end();
  {
    WorkTable& table = session.requireTable();
    for (const auto& row : grid->rows) {
      table.append();
      // Cells beyond the headings are ignored, and a short row leaves its remaining columns as
      // append() made them.
      for (std::size_t c = 0; c < columns.size() && c < row.size(); ++c) {
        const Value& v = row[c];
        if (v.isNull() || v.isUndefined()) continue;
        // The other column types hold a single kind of value, so their cells go in unconverted;
        // only a text column can meet values that are not text.
        table.set(table.currentRow(), c,
                  columns[c].type == 'C' && !v.isText()
                      ? Value(valueText(v, ValueTextForm::kStatusLine))
                      : v);
      }
    }
    table.goTop();
  }
  // Closes the work table and its layout even when the export throws. Being declared after keep,
  // it is destroyed first, so the grid's table becomes current only once the work table is closed.
  struct Close {
    ~Close() { WorkSession::global().use(); }
  } close;
  exportWorkTable(file, code);
}

void registerShortcutMenu(std::string name, ShortcutMenu menu) {
  menus()[upper(trim(name))] = std::move(menu);
}

bool popUp(std::string_view name) {
  const auto it = menus().find(upper(trim(name)));
  if (it == menus().end()) return false;
  const ShortcutMenu menu = it->second;  // an action may register menus
  const auto chosen = ui::current().popupMenu(menu.entries);
  // A dismissed menu and an entry without a matching action both give false.
  if (!chosen || *chosen >= menu.actions.size()) return false;
  // An empty function does nothing, yet the choice still counts as handled.
  if (menu.actions[*chosen]) menu.actions[*chosen]();
  return true;
}

}  // namespace kex::worktable
