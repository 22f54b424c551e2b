/*
 * Compiles the expression once and wraps it in two closures that share its key type: one keys a
 * table row, the other encodes a value to seek.
 */
#include "worktable/key_expression.h"

#include <memory>

#include "table/expression.h"
#include "worktable/table_rows.h"

namespace kex::worktable {

IndexKey compileKey(const WorkTable& table, std::string_view expression) {
  auto key =
      std::make_shared<table::Expression>(table::Expression::compile(expression, schemaOf(table)));
  const char type = key->type();
  IndexKey k;
  // Shared ownership keeps the compiled expression alive after this call returns.
  k.append = [key](const WorkTable& t, std::size_t row, std::string& out) {
    key->appendKey(WorkTableRow(t, row), out);
  };
  k.appendSeek = [type](const Value& v, std::string& out) {
    table::Expression::appendKey(v, type, out);
  };
  return k;
}

}  // namespace kex::worktable
