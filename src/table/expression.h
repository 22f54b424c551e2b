// The expression language of conditions and index keys over a table's
// columns, compiled once against a schema and evaluated per row.
//
//   std::vector<Field> schema = {{"NOMBRE", 'C', 20, 0}, {"APELLIDO", 'C', 20, 0},
//                                {"SALDO", 'N', 12, 2}, {"FECHA", 'D', 8, 0}};
//   auto cond = Expression::compileCondition(
//       "saldo >= 100 .AND. fecha < {2025-07-01} .AND. NOT nombre = \"PE\"", schema);
//   if (cond.test(row)) ...                 // row: any RowAccessor over the schema
//   auto key = Expression::compile("apellido + nombre", schema);
//   std::string k;  key.appendKey(row, k);  // memcmp order = key order
//
// Syntax (keywords and names without regard to case):
//   expression  := or
//   or          := and { (OR | .OR.) and }
//   and         := not { (AND | .AND.) not }
//   not         := (NOT | .NOT. | !) not | comparison
//   comparison  := sum [ (= | == | <> | != | # | < | <= | > | >= | $) sum ]
//   sum         := unary { (+ | -) unary }
//   unary       := - unary | primary
//   primary     := column | number | "text" | 'text' | [text] | {yyyy-mm-dd} | {}
//                | .T. | .F. | function ( [expression {, expression}] ) | ( expression )
// Functions: UPPER(c), LOWER(c), TRIM(c) / RTRIM(c), LTRIM(c), ALLTRIM(c),
//   DTOS(d) (YYYYMMDD, 8 blanks for the empty date), STR(n [, width [, decimals]])
//   (right-aligned, width 10 and 0 decimals by default; "*" filled when too
//   wide), VAL(c), EMPTY(x), SUBSTR(c, start [, length]), LEFT(c, n).
// Types are checked when compiling: + joins two texts, adds two numbers, or
// moves a date by a number of days; - subtracts numbers, a number of days from
// a date, or two dates (days); comparisons need two operands of one type;
// AND, OR and NOT need logicals.
//
// Text comparison (bytes, case-sensitive, Latin-1 byte order):
//   a = b    a begins with b after the trailing blanks of b are dropped; so an
//            empty or all-blank b matches every text, and a column holding
//            "AB" padded to its width equals "AB", "AB  " and "A".
//   a == b   whole-text equality with the trailing blanks of both dropped.
//   a <> b, a != b, a # b   the negation of a = b.
//   a < b, <=, >, >=        the first len(b) bytes of a (b without its
//            trailing blanks) against b, so that <= and >= agree with =.
//   a $ b    a, without its trailing blanks, occurs inside b (an empty a nowhere).
// Numbers compare as doubles, dates by day (the empty date lowest), logicals
// with = == <> only. A column is read as stored: a C column is blank-padded.
//
// Errors: a malformed expression, an unknown column or function, or operands
// of the wrong type throw kex::Error(ErrorKind::kSyntax) whose text names the
// 1-based position, e.g. "Error de sintaxis en la posición 7: ...". So do
// nesting deeper than 100 levels and expressions of more than 2000 parts,
// which keeps a hostile text from exhausting the stack.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "table/field.h"
#include "table/row.h"

namespace kex::table {

namespace expr {
struct Node;
}

class Expression {
 public:
  // Compiles `text` over the columns of `schema`; the expression keeps the
  // column positions, so it evaluates rows of that schema only.
  static Expression compile(std::string_view text, const std::vector<Field>& schema);
  // As compile(), and the result must be logical (a condition).
  static Expression compileCondition(std::string_view text, const std::vector<Field>& schema);

  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;
  ~Expression();

  // Result type letter: C, N, D, T or L.
  char type() const;
  const std::string& text() const { return text_; }
  // The columns it was compiled over; rows of another schema must not be
  // given to it.
  const std::vector<Field>& schema() const { return schema_; }

  Value evaluate(const RowAccessor& row) const;
  // The logical result; only for a logical expression (kArgument otherwise).
  bool test(const RowAccessor& row) const;

  // Appends the row's key bytes: texts as they are, numbers and date-times as
  // 8 bytes that sort like the values, dates as DTOS() does, logicals F/T.
  // Keys of one expression compare with memcmp in the order of their values.
  void appendKey(const RowAccessor& row, std::string& out) const;
  // The key bytes of a value of the given type letter (for a seek).
  // A value of another kind throws kex::Error(kArgument).
  static void appendKey(const Value& value, char type, std::string& out);

 private:
  Expression(std::string text, std::vector<Field> schema, std::unique_ptr<expr::Node> root);
  std::string text_;
  std::vector<Field> schema_;
  std::unique_ptr<expr::Node> root_;
};

}  // namespace kex::table
