#include "worktable/key_expression.h"

#include <vector>

#include "base/error.h"
#include "base/latin1.h"

namespace kex::worktable {

// A key is one column, or several text columns joined with "+".
KeyFunction compileKey(const WorkTable& table, std::string_view expression) {
  std::vector<std::size_t> columns;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = expression.find('+', start);
    const std::string_view part = trim(expression.substr(start, plus - start));
    if (part.empty()) throw Error(ErrorKind::kSyntax, "Invalid index key expression");
    columns.push_back(table.columnIndex(part));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (columns.size() == 1) {
    const std::size_t c = columns[0];
    return [c](const WorkTable& t, std::size_t row) { return t.value(row, c); };
  }
  for (std::size_t c : columns) {
    if (table.column(c).kind() != CellKind::kText) {
      throw Error(ErrorKind::kArgument, "Operator/operand type mismatch in the index key");
    }
  }
  return [columns](const WorkTable& t, std::size_t row) {
    std::string key;
    for (std::size_t c : columns) key.append(t.column(c).text(row));
    return Value(std::move(key));
  };
}

}  // namespace kex::worktable
