/*
 * Opens a .fmt file in the editor and lets F4 insert a placeholder for an item picked from a
 * table. xEditFmt loads the items once, before the editor opens, from a local table or by a query
 * on the direct SQL connection, as isdbf() decides. On F4, selitem shows them, asks for one key
 * and has placeholder build the text.
 */
#include "sql/format_editor.h"

#include "base/error.h"
#include "base/latin1.h"
#include "platform/suite_path.h"
#include "runtime/failure_report.h"
#include "runtime/ui.h"
#include "runtime/value_text.h"
#include "sql/direct_sql.h"
#include "sql/table_browse.h"
#include "worktable/table_binding.h"

namespace kex::sql {
namespace {

using namespace kex::literals;

std::string codeText(const Value& code) {
  if (code.isNumber()) return plainNumberText(code.number());
  if (code.isText()) return std::string(trim(code.text()));
  return valueText(code, ValueTextForm::kPrinted);
}

// The items of the picker; null after the failure message.
std::unique_ptr<worktable::WorkTable> fetchItems(std::string_view table,
                                                 std::unique_ptr<worktable::TableBinding>& file) {
  if (isdbf()) {
    file = worktable::TableBinding::openShared(localTableFile(table));
    auto items = file->load();
    items->setReadOnly(true);
    return items;
  }
  const auto reference = DirectSql::global().tableReference(table);
  // The name becomes part of the SQL text, so it must first pass as an identifier and be quoted
  // for the connected system.
  if (!reference)
    throw Error(ErrorKind::kArgument,
                "xEditFmt: \"" + std::string(trim(table)) + "\" no es un nombre de tabla");
  auto items = DirectSql::global().query("select * from " + *reference + " order by codigo");
  if (!items) {
    ui::current().message(ui::MessageBox{std::string("No se pudo traer la información"_l1),
                                         "xEditFmt", ui::Icon::kStop, ui::Buttons::kOk, 1});
    keepLastError(items.status().within("xEditFmt").reason());
    return nullptr;
  }
  return std::move(*items);
}

}  // namespace

// The brackets count towards the width: code A1 with width 6 gives "(A1  )", or "[A1  ]" for the
// answer S. Below 4 there is no padding, just "(A1)".
std::string placeholder(const Value& code, double width, int answer) {
  const bool always = answer == 'S' || answer == 's';
  const std::string open = always ? "[" : "(";
  const std::string close = always ? "]" : ")";
  if (width >= 4) {
    const std::string text = code.isText() ? std::string(trimRight(code.text())) : codeText(code);
    return open + padRight(text, static_cast<std::size_t>(width) - 2) + close;
  }
  return open + codeText(code) + close;
}

std::optional<std::string> selitem(std::string_view table_name, const worktable::WorkTable& items) {
  const std::optional<std::size_t> row = ui::current().pickRow(tableBrowse(table_name, items));
  if (!row || *row >= items.rowCount() || items.columnCount() == 0) return std::nullopt;
  const std::optional<int> key = ui::current().askKey("Siempre o sólo papel Blanco (S|B) -> "_l1);
  if (!key) return std::nullopt;
  const Value code = items.value(*row, 0);
  // The code is in the first column and the width in the fourth; a table with fewer columns gives
  // width 0, hence no padding.
  const double width = items.columnCount() >= 4 ? items.value(*row, 3).number() : 0;
  return placeholder(code, width, *key);
}

bool xEditFmt(std::string_view format_name, std::string_view item_table) {
  const std::string name = std::string(trim(format_name)) + ".fmt";
  const auto path = kex::suitePath(name);
  if (!path) throw Error(ErrorKind::kFileCannotOpen, "No existe el archivo " + name);
  std::unique_ptr<worktable::TableBinding> file;
  const auto items = fetchItems(item_table, file);
  // Null means the query failed and the user has already seen the message.
  if (!items) return false;
  const std::string title(trim(item_table));
  ui::EditRequest request;
  request.path = path->string();
  request.title = name;
  // The callback holds references to title and items, so both must live until editFile returns.
  request.on_f4 = [&] { return selitem(title, *items); };
  const bool opened = ui::current().editFile(request);
  // Only a local table has a binding to close; after a query file is still null.
  if (file) file->close(*items);
  return opened;
}

}  // namespace kex::sql
