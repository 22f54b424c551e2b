#include "sql/result_table.h"

#include <cstdlib>
#include <set>

#include "base/error.h"
#include "base/latin1.h"
#include "data/connection_string.h"

namespace kex::sql {
namespace {

using worktable::CellKind;
using worktable::ColumnSpec;
using worktable::WorkTable;

constexpr SQLULEN kMaxTextWidth = 254;  // the widest C column of a table file
constexpr int kMaxNumberWidth = 20;

std::string fitName(std::string name, std::size_t position, std::set<std::string>& seen) {
  for (char& c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || static_cast<unsigned char>(c) >= 0xC0;
    if (!ok) c = '_';
  }
  if (name.empty() || name.find_first_not_of('_') == std::string::npos)
    name = "exp_" + std::to_string(position);
  std::string unique = name;
  for (int n = 2; seen.count(upper(unique)) != 0; ++n) unique = name + "_" + std::to_string(n);
  seen.insert(upper(unique));
  return unique;
}

ColumnSpec specOf(SQLSMALLINT type, SQLULEN size, SQLSMALLINT digits) {
  auto text = [&](SQLULEN width) {
    if (width == 0 || width > kMaxTextWidth) return ColumnSpec{"", 'M', 10, 0};
    return ColumnSpec{"", 'C', static_cast<int>(width), 0};
  };
  switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
      return text(size);
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
      return ColumnSpec{"", 'M', 10, 0};
    case SQL_TINYINT:
    case SQL_SMALLINT:
      return ColumnSpec{"", 'N', 6, 0};
    case SQL_INTEGER:
      return ColumnSpec{"", 'N', 11, 0};
    case SQL_BIGINT:
      return ColumnSpec{"", 'N', kMaxNumberWidth, 0};
    case SQL_DECIMAL:
    case SQL_NUMERIC: {
      const int scale = std::max(0, std::min<int>(digits, 15));
      int width = static_cast<int>(std::min<SQLULEN>(size, kMaxNumberWidth)) + 2;
      if (size == 0) width = kMaxNumberWidth;
      width = std::min(width, kMaxNumberWidth);
      return ColumnSpec{"", 'N', width, std::min(scale, std::max(0, width - 2))};
    }
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return ColumnSpec{"", 'B', 8, 4};
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return ColumnSpec{"", 'D', 8, 0};
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return ColumnSpec{"", 'T', 8, 0};
    case SQL_BIT:
      return ColumnSpec{"", 'L', 1, 0};
    default:
      return text(size == 0 ? 0 : std::max<SQLULEN>(size, 8));
  }
}

[[noreturn]] void fail(SQLHSTMT statement, std::string_view what) {
  throw Error(ErrorKind::kIo, std::string(what) + ": " + statementError(statement));
}

// The cell as text (SQL_C_CHAR, in pieces for long values); none for null.
std::optional<std::string> cellText(SQLHSTMT statement, SQLUSMALLINT column) {
  std::string value;
  char buffer[4096];
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc =
        SQLGetData(statement, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) fail(statement, "No se pudo leer el resultado");
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    const std::size_t got = (indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof buffer))
                                ? sizeof buffer - 1
                                : static_cast<std::size_t>(indicator);
    value.append(buffer, got);
    if (rc == SQL_SUCCESS) break;  // SQL_SUCCESS_WITH_INFO: more to come
  }
  return value;
}

Date dateOf(std::string_view text) {
  // ODBC's canonical form: yyyy-mm-dd
  if (text.size() < 10) return Date();
  const int y = std::atoi(std::string(text.substr(0, 4)).c_str());
  const int m = std::atoi(std::string(text.substr(5, 2)).c_str());
  const int d = std::atoi(std::string(text.substr(8, 2)).c_str());
  if (y < 100 || m < 1 || m > 12 || d < 1 || d > 31) return Date();  // year < 100: empty
  return Date::fromCivil(y, m, d);
}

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

std::string statementError(SQLHSTMT statement) {
  SQLCHAR state[8] = {};
  SQLCHAR text[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, text,
                                   static_cast<SQLSMALLINT>(sizeof text), &length)))
    return "no information";
  return std::string(reinterpret_cast<const char*>(state)) + ": " +
         data::scrubSecrets(reinterpret_cast<const char*>(text));
}

std::vector<ColumnSpec> resultColumns(SQLHSTMT statement) {
  SQLSMALLINT count = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &count))) fail(statement, "Sin columnas");
  std::vector<ColumnSpec> columns;
  std::set<std::string> seen;
  for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
    SQLCHAR name[256] = {};
    SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!SQL_SUCCEEDED(SQLDescribeCol(statement, i, name, sizeof name, &name_length, &type, &size,
                                      &digits, &nullable)))
      fail(statement, "No se pudo describir la columna " + std::to_string(i));
    ColumnSpec spec = specOf(type, size, digits);
    spec.name = fitName(reinterpret_cast<const char*>(name), i, seen);
    columns.push_back(std::move(spec));
  }
  return columns;
}

std::unique_ptr<WorkTable> readResult(SQLHSTMT statement) {
  auto table = std::make_unique<WorkTable>(resultColumns(statement));
  for (;;) {
    const SQLRETURN rc = SQLFetch(statement);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) fail(statement, "No se pudo leer el resultado");
    const std::size_t row = table->append();
    for (std::size_t c = 0; c < table->columnCount(); ++c) {
      if (const auto text = cellText(statement, static_cast<SQLUSMALLINT>(c + 1)))
        setCell(*table, row, c, *text);
    }
  }
  table->goTop();
  return table;
}

}  // namespace kex::sql
