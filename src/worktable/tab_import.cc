#include "worktable/tab_import.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/latin1.h"
#include "platform/file_messages.h"
#include "values/value_functions.h"
#include "worktable/export_names.h"
#include "worktable/sheet_conversion.h"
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

// What a field holds, by the rules of the text's writer.
using FieldReader = Value (*)(const TabField&);

struct ImportColumn {
  std::size_t field = 0;  // position in the line
  std::string name;
  char type = 'C';
  std::size_t width = kMinTextWidth;
};

// The cell converted to the column's type.
Value cellValue(const ImportColumn& column, const TabRecord& record, FieldReader read) {
  if (column.field >= record.size()) return Value(std::string());
  const TabField& field = record[column.field];
  if (column.type == 'C') return Value(field.text);
  const Value v = read(field);
  return xcast(v, std::string_view(&column.type, 1));
}

// What the file is by its first bytes: a workbook the spreadsheet
// application opens, text in a form it does not read as delimited text, or
// possibly delimited text.
enum class FileKind { kDelimitedText, kWorkbook, kUtf16 };

FileKind fileKind(std::istream& in) {
  char head[8] = {};
  in.read(head, sizeof head);
  const std::string_view start(head, static_cast<std::size_t>(in.gcount()));
  in.clear();
  in.seekg(0);
  // A ZIP package (xlsx, ods) or an OLE2 compound file (xls).
  if (start.starts_with("PK\x03\x04") || start.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
    return FileKind::kWorkbook;
  if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) return FileKind::kUtf16;
  return FileKind::kDelimitedText;
}

// The column of heading c, typed by the value under it in line 2.
ImportColumn headingColumn(const TabRecord& headings, std::size_t c, const TabRecord* types,
                           FieldReader read) {
  ImportColumn column;
  column.field = c;
  column.name = columnIdentifier(headings[c].text).substr(0, kNameLength);
  if (types && c < types->size()) {
    const Value v = read((*types)[c]);
    if (v.isNumber()) {
      column.type = 'N';
    } else if (v.isDate() || v.isDateTime()) {
      column.type = 'D';
    }
  }
  return column;
}

// One row of the import: the cells converted to their columns' types; false
// when none has content. Text columns widen to their longest text.
bool importRow(const TabRecord& record, std::vector<ImportColumn>& columns, std::vector<Value>& row,
               FieldReader read) {
  bool has_content = false;
  for (ImportColumn& column : columns) {
    Value v = cellValue(column, record, read);
    if (v.empty()) {
      row.emplace_back();
      continue;
    }
    has_content = true;
    if (column.type == 'C') column.width = std::max(column.width, v.text().size());
    row.push_back(std::move(v));
  }
  return has_content;
}

void fillWorkTable(const std::vector<ImportColumn>& columns,
                   const std::vector<std::vector<Value>>& rows) {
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
}

// The delimited text of `in` into the work table; the reasons name `file`.
Status importText(std::istream& in, const std::filesystem::path& file, FieldReader read) {
  using namespace kex::literals;
  // Line by line: only the lines up to the first one without content are
  // read, and only the rows of the import are kept.
  TabRecordReader reader(in, kMaxColumns);
  const std::optional<TabRecord> headings = reader.next();
  std::optional<TabRecord> record = headings ? reader.next() : std::nullopt;
  std::vector<ImportColumn> columns;
  std::set<std::string> names;
  for (std::size_t c = 0; headings && c < headings->size(); ++c) {
    if (trim((*headings)[c].text).empty()) continue;
    columns.push_back(headingColumn(*headings, c, record ? &*record : nullptr, read));
    if (!names.insert(columns.back().name).second)
      throw Error(ErrorKind::kArgument, msg::duplicateColumn(columns.back().name));
  }

  // The rows up to and with the first one without content.
  std::vector<std::vector<Value>> rows;
  bool has_content = true;
  while (record) {
    has_content = importRow(*record, columns, rows.emplace_back(), read);
    if (!has_content || reader.lineNumber() >= kMaxLines) break;
    record = reader.next();
  }
  if (reader.binary()) {
    return Status(FailureKind::kInvalid,
                  msg::importNotText(file, std::string("tiene un byte nulo en la línea "_l1) +
                                               std::to_string(reader.lineNumber() + 1)));
  }
  if (reader.readError() != 0) {
    return Status(FailureKind::kIo, platform::msg::cannot("leer", file, reader.readError()));
  }
  // A file that ends before an empty line still gets its blank last row, as
  // reading the spreadsheet's next (empty) line would give.
  if (has_content && reader.lineNumber() < kMaxLines) rows.emplace_back(columns.size());
  if (columns.empty()) return Status(FailureKind::kInvalid, msg::importNoColumns(file));

  fillWorkTable(columns, rows);
  return Status();
}

// The workbook's first sheet, converted to text by the spreadsheet
// application, read as the text it wrote.
Status importWorkbook(const std::filesystem::path& file) {
  const Result<ConvertedSheet> sheet = convertWorkbookToText(file);
  if (!sheet) return sheet.status();
  std::ifstream in(sheet->text(), std::ios::binary);
  if (!in) return Status(FailureKind::kIo, platform::msg::cannot("abrir", sheet->text(), errno));
  return importText(in, file, convertedFieldValue);
}

}  // namespace

Status importTabDelimited(const std::filesystem::path& file) {
  using namespace kex::literals;
  std::ifstream in(file, std::ios::binary);
  if (!in) return Status(FailureKind::kIo, platform::msg::cannot("abrir", file, errno));
  switch (fileKind(in)) {
    case FileKind::kWorkbook:
      in.close();
      return importWorkbook(file);
    case FileKind::kUtf16:
      return Status(FailureKind::kInvalid,
                    msg::importNotText(file, std::string("está en UTF-16"_l1)));
    case FileKind::kDelimitedText:
      break;
  }
  return importText(in, file, tabFieldValue);
}

}  // namespace kex::worktable
