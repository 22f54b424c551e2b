/*
 * Reads the result set of a direct statement into a work table held in memory. The statement first
 * describes its columns; each SQL type is mapped to a column spec and each name made fit and
 * unique. The table is built from those specs, then rows are fetched one at a time, their values
 * taken as text and converted by the kind of the target column. A failure on the way returns the
 * statement's diagnostics, and the rows read so far are dropped with the table.
 */
#include "sql/result_table.h"

#include <cstdlib>
#include <set>

#include "base/error.h"
#include "base/latin1.h"
#include "sql/statement_failure.h"

namespace kex::sql {
namespace {

using data::ColumnType;
using data::DirectStatement;
using data::kRcError;
using data::kRcOk;
using worktable::CellKind;
using worktable::ColumnSpec;
using worktable::WorkTable;

constexpr std::size_t kMaxTextWidth = 254;  // the widest C column of a table file
constexpr int kMaxNumberWidth = 20;

// The set holds the upper-cased names given so far and must be the same one for all columns of a
// result. Columns Total, TOTAL and total come out as Total, TOTAL_2 and total_3, since the suffix
// is tried again until the upper-cased name is new.
std::string fitName(std::string name, std::size_t position, std::set<std::string>& seen) {
  for (char& c : name) {
    // Bytes from 0xC0 up are kept because Latin-1 has its accented letters there. Without the cast
    // they would be negative where char is signed, and would fail the comparison.
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || static_cast<unsigned char>(c) >= 0xC0;
    if (!ok) c = '_';
  }
  // A name left with nothing but "_" says nothing, so "*" in column 3 becomes exp_3, while
  // "COUNT(*)" stays as COUNT___.
  if (name.empty() || name.find_first_not_of('_') == std::string::npos)
    name = "exp_" + std::to_string(position);
  std::string unique = name;
  for (int n = 2; seen.count(upper(unique)) != 0; ++n) unique = name + "_" + std::to_string(n);
  seen.insert(upper(unique));
  return unique;
}

ColumnSpec workColumnOf(const data::ColumnDescription& column) {
  const std::size_t size = column.size;
  auto text = [&](std::size_t width) {
    // A size of 0 means no usable width, so it goes to a memo just as a width above 254 does.
    if (width == 0 || width > kMaxTextWidth) return ColumnSpec{"", 'M', 10, 0};
    return ColumnSpec{"", 'C', static_cast<int>(width), 0};
  };
  switch (column.type) {
    case ColumnType::kText:
      return text(size);
    case ColumnType::kLongText:
      return ColumnSpec{"", 'M', 10, 0};
    case ColumnType::kSmallInt:
      return ColumnSpec{"", 'N', 6, 0};
    case ColumnType::kInteger:
      return ColumnSpec{"", 'N', 11, 0};
    case ColumnType::kBigInt:
      return ColumnSpec{"", 'N', kMaxNumberWidth, 0};
    case ColumnType::kDecimal: {
      const int scale = std::max(0, std::min(column.decimals, 15));
      // The sign and the point beside the p digits, and the zero before the
      // point when every digit is a decimal (-0.999 in NUMERIC(3,3)).
      const int digits = static_cast<int>(std::min<std::size_t>(size, kMaxNumberWidth));
      // NUMERIC(10,2) gets 10 + 2 = 12; NUMERIC(3,3) gets 3 + 2 + 1 = 6, just enough for -0.999;
      // NUMERIC(25,4) has its digits cut to 20, reaches 22 and is capped at 20.
      int width = digits + 2 + (scale > 0 && scale >= digits ? 1 : 0);
      if (size == 0) width = kMaxNumberWidth;
      width = std::min(width, kMaxNumberWidth);
      return ColumnSpec{"", 'N', width, std::min(scale, std::max(0, width - 2))};
    }
    case ColumnType::kFloat:
      return ColumnSpec{"", 'B', 8, 4};
    case ColumnType::kDate:
      return ColumnSpec{"", 'D', 8, 0};
    case ColumnType::kTimestamp:
      return ColumnSpec{"", 'T', 8, 0};
    case ColumnType::kBit:
      return ColumnSpec{"", 'L', 1, 0};
    case ColumnType::kOther:
      break;
  }
  // At least 8 wide, so that a time shown as hh:mm:ss fits; an unknown size passes 0 and ends as a
  // memo.
  return text(size == 0 ? 0 : std::max<std::size_t>(size, 8));
}

constexpr std::string_view kUnreadable = "no se pudo leer el resultado";

Date dateOf(std::string_view text) {
  // ODBC's canonical form: yyyy-mm-dd
  if (text.size() < 10) return Date();
  const int y = std::atoi(std::string(text.substr(0, 4)).c_str());
  const int m = std::atoi(std::string(text.substr(5, 2)).c_str());
  const int d = std::atoi(std::string(text.substr(8, 2)).c_str());
  if (y < 100 || m < 1 || m > 12 || d < 1 || d > 31) return Date();  // year < 100: empty
  return Date::fromCivil(y, m, d);
}

// A text shorter than 19 characters has no full time and becomes midnight of its day. Fractions
// are not read: "2024-03-05 14:07:09.250" gives 14:07:09.
DateTime dateTimeOf(std::string_view text) {
  const Date day = dateOf(text);
  if (day.empty()) return DateTime();
  if (text.size() < 19) return DateTime(day, 0, 0, 0);
  const int h = std::atoi(std::string(text.substr(11, 2)).c_str());
  const int mi = std::atoi(std::string(text.substr(14, 2)).c_str());
  const int s = std::atoi(std::string(text.substr(17, 2)).c_str());
  return DateTime(day, h, mi, s);
}

bool logicalOf(std::string_view text) {
  const std::string t = upper(trim(text));
  return t == "1" || t == "T" || t == "TRUE" || t == "Y" || t == "S";
}

// The conversion follows the work-table column, not the SQL type, so a new mapping in workColumnOf
// needs no change here as long as its kind is handled below. A number text is read as far as
// strtod gets.
void setCell(WorkTable& table, std::size_t row, std::size_t column, const std::string& text) {
  switch (table.column(column).kind()) {
    case CellKind::kText:
    case CellKind::kMemo:
      table.set(row, column, Value(text));
      break;
    case CellKind::kNumber:
      table.set(row, column, Value(std::strtod(text.c_str(), nullptr)));
      break;
    case CellKind::kDate:
      table.set(row, column, Value(dateOf(text)));
      break;
    case CellKind::kDateTime:
      table.set(row, column, Value(dateTimeOf(text)));
      break;
    case CellKind::kLogical:
      table.set(row, column, Value(logicalOf(text)));
      break;
  }
}

}  // namespace

Result<std::vector<ColumnSpec>> resultColumns(DirectStatement& statement) {
  int count = 0;
  if (statement.columnCount(count) != kRcOk)
    return statementFailure(statement, "no se pudieron contar las columnas del resultado");
  std::vector<ColumnSpec> columns;
  std::set<std::string> seen;
  for (int i = 1; i <= count; ++i) {
    data::ColumnDescription column;
    if (statement.describeColumn(i, column) != kRcOk)
      return statementFailure(statement, "no se pudo describir la columna " + std::to_string(i));
    ColumnSpec work_column = workColumnOf(column);
    work_column.name = fitName(column.name, static_cast<std::size_t>(i), seen);
    columns.push_back(std::move(work_column));
  }
  return columns;
}

Result<std::unique_ptr<WorkTable>> readResult(DirectStatement& statement) {
  Result<std::vector<ColumnSpec>> columns = resultColumns(statement);
  if (!columns) return columns.status();
  auto table = std::make_unique<WorkTable>(std::move(*columns));
  for (;;) {
    const int rc = statement.fetch();
    if (rc == data::kRcNoData) break;
    if (rc != kRcOk) return statementFailure(statement, kUnreadable);
    const std::size_t row = table->append();
    for (std::size_t c = 0; c < table->columnCount(); ++c) {
      std::optional<std::string> text;
      if (statement.getText(static_cast<int>(c + 1), text) == kRcError)
        return statementFailure(statement, kUnreadable);
      // A null leaves text unset, and the cell keeps what append gave it.
      if (text) setCell(*table, row, c, *text);
    }
  }
  table->goTop();
  return table;
}

}  // namespace kex::sql
