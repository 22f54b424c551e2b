/*
 * Shows a whole table in a browse window, taken from a local table file or from a select on the
 * direct connection. The rows are loaded first; the browse request then carries callbacks that
 * read and change that loaded table in place. Because the callbacks hold it by reference, the
 * table has to stay alive until the browse has ended.
 */
#include "sql/table_browse.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/error.h"
#include "base/latin1.h"
#include "platform/suite_path.h"
#include "runtime/date_text.h"
#include "runtime/failure_report.h"
#include "runtime/value_text.h"
#include "sql/direct_sql.h"
#include "worktable/table_binding.h"

namespace kex::sql {
namespace {

// A typed text as a value of the column's kind; none when it is none.
std::optional<Value> cellValue(const worktable::Column& column, const std::string& typed) {
  const std::string text(trim(typed));
  switch (column.kind()) {
    case worktable::CellKind::kText:
    case worktable::CellKind::kMemo:
      return Value(typed);
    case worktable::CellKind::kNumber: {
      if (text.empty()) return Value(0.0);
      char* end = nullptr;
      const double n = std::strtod(text.c_str(), &end);
      // strtod stops at the first character it cannot use, so "12abc" leaves end at the "a" and is
      // refused instead of being stored as 12.
      if (*end != '\0') return std::nullopt;
      return Value(n);
    }
    case worktable::CellKind::kDate:
    case worktable::CellKind::kDateTime: {
      const Date d = dateFromText("", text);
      // An empty date can mean a cleared cell or a bad text. A mask with only slashes and blanks,
      // such as "  /  /  ", clears the date; other text that reads as no date is refused.
      if (d.empty() && text.find_first_not_of("/ ") != std::string::npos) return std::nullopt;
      if (column.kind() == worktable::CellKind::kDate) return Value(d);
      // The new value starts at midnight, whatever time the cell held before.
      return Value(d.empty() ? DateTime() : DateTime(d, 0, 0, 0));
    }
    case worktable::CellKind::kLogical: {
      const std::string u = upper(text);
      if (u == "T" || u == ".T." || u == "S" || u == "Y") return Value(true);
      if (u == "F" || u == ".F." || u == "N" || u.empty()) return Value(false);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::filesystem::path localTableFile(std::string_view name) {
  std::string file(trim(name));
  const std::size_t folder_end = file.find_last_of("/\\");
  const std::size_t dot = file.rfind('.');
  // A dot counts as an extension only after the last folder separator: "datos.v1/clientes" becomes
  // "datos.v1/clientes.dbf", while "clientes.dat" is left alone.
  if (dot == std::string::npos || (folder_end != std::string::npos && dot < folder_end))
    file += ".dbf";
  const auto path = kex::suitePath(file);
  if (!path) throw Error(ErrorKind::kFileCannotOpen, "No existe el archivo " + file);
  return *path;
}

ui::BrowseRequest tableBrowse(std::string_view title, const worktable::WorkTable& table) {
  ui::BrowseRequest request;
  request.title = std::string(title);
  request.font = "Courier New";
  request.point_size = 9;
  for (const auto& column : table.columns()) request.table.headings.push_back(column.name());
  request.table.row_count = table.rowCount();
  request.table.cell = [&table](std::size_t row, std::size_t column) {
    const Value v = table.value(row, column);
    return v.isText() ? std::string(trimRight(v.text())) : valueText(v, ValueTextForm::kPrinted);
  };
  return request;
}

ui::BrowseRequest editableBrowse(std::string_view title, worktable::WorkTable& table) {
  ui::BrowseRequest request = tableBrowse(title, table);
  // Adds the write side to the read-only request. Returning false tells the browse that the text
  // was refused, and the table is then unchanged.
  request.table.set_cell = [&table](std::size_t row, std::size_t column, const std::string& text) {
    const std::optional<Value> v = cellValue(table.column(column), text);
    if (!v) return false;
    try {
      table.set(row, column, *v);
    } catch (const Error&) {
      return false;  // too large for the column, or a read-only table
    }
    return true;
  };
  return request;
}

void xbrowse(std::string_view name) {
  const std::string title(trim(name));
  if (isdbf()) {
    // The binding ties the loaded table to its file, so it is kept open during the browse and
    // closed with that same table afterwards.
    auto binding = worktable::TableBinding::openShared(localTableFile(title));
    auto table = binding->load();
    ui::current().browse(editableBrowse(title, *table));
    binding->close(*table);
    return;
  }
  // The name becomes part of the statement text, so it goes in only as the checked reference;
  // without one nothing is sent.
  const auto reference = DirectSql::global().tableReference(title);
  if (!reference)
    throw Error(ErrorKind::kArgument, "xbrowse: \"" + title + "\" no es un nombre de tabla");
  auto table = DirectSql::global().query("select * from " + *reference);
  // Unlike a bad name, a failed query is reported here and not thrown, so the caller sees a normal
  // return.
  if (!table) {
    reportFailure(table.status().within("xbrowse"));  // nothing to show
    return;
  }
  // The changes stay in this result and go with it.
  ui::current().browse(editableBrowse(title, **table));
}

}  // namespace kex::sql
