#include "worktable/dbf_export.h"

#include "base/latin1.h"
#include "table/dbf_writer.h"
#include "worktable/table_rows.h"

namespace kex::worktable {
namespace {

bool taken(const std::vector<table::Field>& fields, const std::string& name) {
  for (const auto& f : fields) {
    if (f.name == name) return true;
  }
  return false;
}

}  // namespace

std::vector<table::Field> dbfFields(const ExportView& view) {
  std::vector<table::Field> fields;
  for (const auto& ec : view.columns()) {
    const Column& c = *ec.column;
    std::string base = upper(c.name());
    if (base.size() > table::kMaxFieldName) base.resize(table::kMaxFieldName);
    std::string name = base;
    for (int n = 1; taken(fields, name); ++n) {
      const std::string suffix = std::to_string(n);
      name = base.substr(0, std::min(base.size(), table::kMaxFieldName - suffix.size())) + suffix;
    }
    if (c.kind() == CellKind::kMemo) {
      fields.push_back(table::Field{name, 'C', 254, 0});
    } else {
      fields.push_back(table::Field{name, c.type(), c.width(), c.decimals()});
    }
  }
  return fields;
}

void writeDbfExport(const ExportView& view, const std::filesystem::path& file) {
  std::vector<std::size_t> columns;
  for (const auto& ec : view.columns()) columns.push_back(ec.index);
  OrderedRows rows(view.table());
  table::writeDbf(file, dbfFields(view), rows, columns);
}

}  // namespace kex::worktable
