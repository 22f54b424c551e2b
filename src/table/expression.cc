/*
 * Turns an expression text into a tree of nodes and reads results from its root, row by row.
 * compile() hands the text and schema to expr::parse() and keeps a copy of both beside the tree.
 * From then on the root's type letter decides which accessor is called and what form the result
 * takes: a Value, a truth value or key bytes. Keys made from a row and keys made from a Value
 * share the same helpers, so a seek key can be compared with row keys.
 */
#include "table/expression.h"

#include <bit>
#include <cstring>

#include "base/error.h"
#include "base/latin1.h"
#include "table/dbf_format.h"
#include "table/expression_lexer.h"
#include "table/expression_parser.h"

namespace kex::table {

using namespace kex::literals;

namespace {

// Most significant byte first, so that memcmp orders the bytes as it would the integers: 258 ends
// in 01 02 and sorts after 255, which ends in 00 FF.
void appendBigEndian(std::uint64_t v, std::string& out) {
  char b[8];
  for (int i = 7; i >= 0; --i) {
    b[i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
  out.append(b, 8);
}

// IEEE doubles as unsigned integers in the same order: flip every bit of a
// negative number, only the sign bit of a positive one.
void appendNumberKey(double d, std::string& out) {
  if (d == 0) d = 0;  // -0 and 0 are one key
  const auto bits = std::bit_cast<std::uint64_t>(d);
  // 1.0 is 3FF0... and becomes BFF0...; -1.0 is BFF0... and becomes 400F..., which sorts below it.
  // Flipping all bits of the negatives also reverses them, so -2 comes before -1.
  appendBigEndian(bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63), out);
}

void appendDateKey(Date d, std::string& out) {
  char b[8];
  dbf::encodeDate(d, b);
  out.append(b, 8);
}

void appendDateTimeKey(DateTime t, std::string& out) {
  // The day is counted from 1, so midnight of serial 0 gives 86400 and stays above the 0 of the
  // empty date-time.
  appendBigEndian(t.empty() ? 0
                            : (static_cast<std::uint64_t>(t.date().serial()) + 1) * 86400u +
                                  static_cast<std::uint64_t>(t.secondsOfDay()),
                  out);
}

}  // namespace

Expression::Expression(std::string text, std::vector<Field> schema,
                       std::unique_ptr<expr::Node> root)
    : text_(std::move(text)), schema_(std::move(schema)), root_(std::move(root)) {}
// Defaulted here and not in the header, where Node is only declared: destroying the unique_ptr
// needs the complete type.
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

Expression Expression::compile(std::string_view text, const std::vector<Field>& schema) {
  return Expression(std::string(text), schema, expr::parse(text, schema));
}

Expression Expression::compileCondition(std::string_view text, const std::vector<Field>& schema) {
  Expression e = compile(text, schema);
  if (e.type() != 'L') {
    expr::syntaxError(0, std::string("la condición no es lógica (es de tipo "_l1) + e.type() + ")");
  }
  return e;
}

char Expression::type() const { return root_->type; }

Value Expression::evaluate(const RowAccessor& row) const {
  switch (root_->type) {
    case 'C':
      return Value(root_->text(row));
    case 'N':
      return Value(root_->number(row));
    case 'D':
      return Value(root_->date(row));
    case 'T':
      return Value(root_->dateTime(row));
    default:
      return Value(root_->logical(row));
  }
}

bool Expression::test(const RowAccessor& row) const {
  if (root_->type != 'L') {
    throw Error(ErrorKind::kArgument, std::string("La expresión no es lógica: "_l1) + text_);
  }
  return root_->logical(row);
}

void Expression::appendKey(const RowAccessor& row, std::string& out) const {
  switch (root_->type) {
    case 'C':
      out.append(root_->text(row));
      break;
    case 'N':
      appendNumberKey(root_->number(row), out);
      break;
    case 'D':
      appendDateKey(root_->date(row), out);
      break;
    case 'T':
      appendDateTimeKey(root_->dateTime(row), out);
      break;
    default:
      out.push_back(root_->logical(row) ? 'T' : 'F');
  }
}

void Expression::appendKey(const Value& v, char type, std::string& out) {
  switch (type) {
    case 'C':
      // The comma with void() drops the reference append() returns, so that this void function can
      // return in one statement.
      if (v.isText()) return out.append(v.text()), void();
      break;
    case 'N':
      if (v.isNumber()) return appendNumberKey(v.number(), out);
      break;
    case 'D':
      if (v.isDate()) return appendDateKey(v.date(), out);
      // A date-time sought in a date key loses its time of day; the other way round, a date sought
      // in a date-time key stands for its midnight.
      if (v.isDateTime()) return appendDateKey(v.dateTime().date(), out);
      break;
    case 'T':
      if (v.isDateTime()) return appendDateTimeKey(v.dateTime(), out);
      if (v.isDate()) return appendDateTimeKey(DateTime(v.date(), 0, 0, 0), out);
      break;
    default:
      if (v.isLogical()) return out.push_back(v.logical() ? 'T' : 'F');
  }
  throw Error(ErrorKind::kArgument,
              std::string("Valor de tipo ") + v.kind() + " para una clave de tipo " + type);
}

}  // namespace kex::table
