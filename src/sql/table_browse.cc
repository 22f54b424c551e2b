#include "sql/table_browse.h"

#include <filesystem>

#include "base/error.h"
#include "base/latin1.h"
#include "runtime/suite_path.h"
#include "sql/direct_sql.h"
#include "util/value_text.h"
#include "worktable/table_binding.h"

namespace kex::sql {
namespace {

std::filesystem::path localTableFile(std::string_view name) {
  std::string file(trim(name));
  const std::size_t folder_end = file.find_last_of("/\\");
  const std::size_t dot = file.rfind('.');
  if (dot == std::string::npos || (folder_end != std::string::npos && dot < folder_end))
    file += ".dbf";
  const auto path = kex::suitePath(file);
  if (!path) throw Error(ErrorKind::kFileCannotOpen, "No existe el archivo " + file);
  return *path;
}

}  // namespace

ui::BrowseRequest tableBrowse(std::string_view title, worktable::WorkTable& table) {
  ui::BrowseRequest request;
  request.title = std::string(title);
  request.font = "Courier New";
  request.point_size = 9;
  for (const auto& column : table.columns()) request.table.headings.push_back(column.name());
  request.table.row_count = table.rowCount();
  request.table.cell = [&table](std::size_t row, std::size_t column) {
    const Value v = table.value(row, column);
    return v.isText() ? std::string(trimRight(v.text())) : util::defaultText(v);
  };
  return request;
}

void xbrowse(std::string_view name) {
  const std::string title(trim(name));
  if (isdbf()) {
    auto binding = worktable::TableBinding::openShared(localTableFile(title));
    auto table = binding->load();
    ui::current().browse(tableBrowse(title, *table));
    binding->close(*table);
    return;
  }
  const auto reference = DirectSql::global().tableReference(title);
  if (!reference)
    throw Error(ErrorKind::kArgument, "xbrowse: \"" + title + "\" no es un nombre de tabla");
  auto table = DirectSql::global().query("select * from " + *reference);
  if (!table) return;
  ui::current().browse(tableBrowse(title, *table));
}

}  // namespace kex::sql
