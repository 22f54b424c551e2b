#include "worktable/tab_import.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/latin1.h"
#include "platform/whole_file.h"
#include "values/value_functions.h"
#include "worktable/export_names.h"
#include "worktable/tab_text.h"
#include "worktable/work_session.h"
#include "worktable/worktable_messages.h"

namespace kex::worktable {
namespace {

constexpr std::size_t kMaxColumns = 256;
constexpr std::size_t kMaxLines = 65536;
constexpr std::size_t kNameLength = 10;
constexpr std::size_t kMinTextWidth = 30;
constexpr std::size_t kMaxTextWidth = 254;

struct ImportColumn {
  std::size_t field = 0;  // position in the line
  std::string name;
  char type = 'C';
  std::size_t width = kMinTextWidth;
};

// The cell converted to the column's type.
Value cellValue(const ImportColumn& column, const TabRecord& record) {
  if (column.field >= record.size()) return Value(std::string());
  const TabField& field = record[column.field];
  if (column.type == 'C') return Value(field.text);
  const Value v = tabFieldValue(field);
  return xcast(v, std::string_view(&column.type, 1));
}

}  // namespace

bool importTabDelimited(const std::filesystem::path& file) {
  const platform::FileRead in = platform::readWholeFile(file);
  if (!in.ok()) return false;
  const std::vector<TabRecord> lines = readTabRecords(*in.bytes, kMaxLines, kMaxColumns);

  std::vector<ImportColumn> columns;
  std::set<std::string> names;
  if (!lines.empty()) {
    for (std::size_t c = 0; c < lines[0].size(); ++c) {
      const TabField& heading = lines[0][c];
      if (trim(heading.text).empty()) continue;
      ImportColumn column;
      column.field = c;
      column.name = columnIdentifier(heading.text).substr(0, kNameLength);
      if (!names.insert(column.name).second)
        throw Error(ErrorKind::kArgument, msg::duplicateColumn(column.name));
      if (lines.size() > 1 && c < lines[1].size()) {
        const Value v = tabFieldValue(lines[1][c]);
        if (v.isNumber()) {
          column.type = 'N';
        } else if (v.isDate() || v.isDateTime()) {
          column.type = 'D';
        }
      }
      columns.push_back(std::move(column));
    }
  }

  // The rows up to and with the first one without content.
  std::vector<std::vector<Value>> rows;
  bool has_content = true;
  for (std::size_t i = 1; i < lines.size() && has_content; ++i) {
    has_content = false;
    std::vector<Value>& row = rows.emplace_back();
    for (ImportColumn& column : columns) {
      Value v = cellValue(column, lines[i]);
      if (v.empty()) {
        row.emplace_back();
        continue;
      }
      has_content = true;
      if (column.type == 'C') column.width = std::max(column.width, v.text().size());
      row.push_back(std::move(v));
    }
  }
  // A file that ends before an empty line still gets its blank last row, as
  // reading the spreadsheet's next (empty) line would give.
  if (has_content && lines.size() < kMaxLines) rows.emplace_back(columns.size());

  if (columns.empty()) return false;  // nothing named in line 1: the work table stays

  WorkSession& session = WorkSession::global();
  session.begin();
  for (const ImportColumn& column : columns) {
    if (column.type == 'N') {
      session.newAttribute(column.name, "N", 14, 4);
    } else if (column.type == 'D') {
      session.newAttribute(column.name, "D", 8);
    } else {
      session.newAttribute(column.name, "C",
                           static_cast<int>(std::min(column.width, kMaxTextWidth)));
    }
  }
  session.end();
  WorkTable& table = session.requireTable();
  for (const auto& row : rows) {
    table.append();
    for (std::size_t j = 0; j < row.size(); ++j) {
      if (!row[j].empty()) table.set(table.currentRow(), j, row[j]);
    }
  }
  table.goTop();
  return true;
}

}  // namespace kex::worktable
