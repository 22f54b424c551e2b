#include "data/statement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <regex>
#include <variant>

#include "base/iso_date.h"
#include "base/latin1.h"
#include "data/data_access.h"
#include "data/server_plan.h"

namespace kex::data {

// Every line's update sends its date through here (base/iso_date.h).
void writeSqlDate(Date date, char (&out)[11]) {
  if (date.empty()) {
    std::memcpy(out, "0001-01-01", sizeof out);
    return;
  }
  *writeIsoDate(date.civil(), out) = '\0';
}

std::string dateToSqlText(Date date) {
  char text[11];
  writeSqlDate(date, text);
  return std::string(text, 10);
}

namespace {

// The number in text[from, from + count), or -1 when it is not all digits.
int digitsAt(std::string_view text, std::size_t from, std::size_t count) {
  // A text that is too short gives -1 here, so callers need no length test of their own.
  if (from + count > text.size()) return -1;
  int n = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

SQLSMALLINT cTypeOf(CType type) {
  switch (type) {
    case CType::kShort:
      return SQL_C_SSHORT;
    case CType::kLong:
      return SQL_C_SLONG;
    case CType::kDouble:
      return SQL_C_DOUBLE;
    case CType::kDate:
    case CType::kText:
      break;
  }
  // Dates are exchanged as characters, like texts.
  return SQL_C_CHAR;
}

std::size_t elementSize(CType type, int width) {
  switch (type) {
    case CType::kShort:
      return sizeof(SQLSMALLINT);
    case CType::kLong:
      return sizeof(SQLINTEGER);
    case CType::kDouble:
      return sizeof(SQLDOUBLE);
    case CType::kDate:
      return kDateTextWidth + 1;
    case CType::kText:
      break;
  }
  // The extra byte holds the terminating NUL that the driver writes after character data.
  return static_cast<std::size_t>(width) + 1;
}

bool isNumeric(CType type) {
  return type == CType::kShort || type == CType::kLong || type == CType::kDouble;
}

template <class T>
T narrow(double v) {
  // Casting NaN or an out-of-range double to an integer is undefined, so NaN becomes 0 and the
  // rest is clamped after rounding. For 16 bits, 2.5 gives 3 and 40000 gives 32767.
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  if (r < static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (r > static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(r);
}

// A SELECT that neither locks nor changes rows: it leaves nothing behind in
// the transaction. Anything else (a write, a read for update or share, a
// WITH that may hide a write) counts as leaving something.
bool isPlainRead(std::string_view sql) {
  // Both patterns are compiled once. A leading comment, or a locking phrase even inside a quoted
  // text, makes the statement count as more than a plain read.
  static const std::regex select(R"(^[\s(]*SELECT\b)", std::regex::icase);
  static const std::regex locking(R"(\bFOR\s+(UPDATE|SHARE|NO\s+KEY\s+UPDATE|KEY\s+SHARE)\b)",
                                  std::regex::icase);
  const std::string text(sql);
  return std::regex_search(text, select) && !std::regex_search(text, locking);
}

}  // namespace

// Read from the driver's buffer as it stands: a blank or short text has no
// four digits at its start, and is empty like any other year below 100.
Date dateFromSqlText(std::string_view text) {
  const int year = digitsAt(text, 0, 4);
  if (year < 100) return Date();
  const int month = digitsAt(text, 5, 2);
  const int day = digitsAt(text, 8, 2);
  if (month < 0 || day < 0) return Date();
  return Date::fromCivil(year, month, day);
}

// One bound column's values for a whole block, stored back to back. A text of width 20 takes 21
// bytes per row, so row 2 starts at byte 42. `indicator` holds the driver's length or null mark
// for each row.
struct Statement::Column {
  CType type;
  int width;
  std::size_t element;
  std::vector<char> data;
  std::vector<SQLLEN> indicator;
  bool isNull(SQLULEN row) const { return indicator[row] == SQL_NULL_DATA; }
  const char* at(SQLULEN row) const { return data.data() + row * element; }
  std::string_view text(SQLULEN row) const {
    const char* p = at(row);
    // The search for the NUL stops at the element's end, so a value cannot run into the next row.
    return std::string_view(p, strnlen(p, element - 1));
  }
  // A short or long column's value.
  std::int32_t integer(SQLULEN row) const {
    if (type == CType::kShort) {
      SQLSMALLINT v;
      // Copied out because the values lie in a plain char array, which must not be read through a
      // pointer to another type.
      std::memcpy(&v, at(row), sizeof v);
      return v;
    }
    SQLINTEGER v;
    std::memcpy(&v, at(row), sizeof v);
    return v;
  }
  double number(SQLULEN row) const {
    switch (type) {
      case CType::kShort: {
        SQLSMALLINT v;
        std::memcpy(&v, at(row), sizeof v);
        return v;
      }
      case CType::kLong: {
        SQLINTEGER v;
        std::memcpy(&v, at(row), sizeof v);
        return v;
      }
      case CType::kDouble: {
        SQLDOUBLE v;
        std::memcpy(&v, at(row), sizeof v);
        return v;
      }
      case CType::kDate:
      case CType::kText:
        break;
    }
    return 0;
  }
};

struct Statement::Parameter {
  CType type = CType::kText;
  SqlType sql_type = SqlType::kText;
  int precision = 0;
  int scale = 0;
  int width = 0;
  SQLSMALLINT short_value = 0;
  SQLINTEGER long_value = 0;
  SQLDOUBLE double_value = 0;
  std::vector<char> text;  // texts and dates, NUL-terminated
  SQLLEN indicator = SQL_NTS;
  SQLPOINTER buffer() {
    switch (type) {
      case CType::kShort:
        return &short_value;
      case CType::kLong:
        return &long_value;
      case CType::kDouble:
        return &double_value;
      case CType::kDate:
      case CType::kText:
        break;
    }
    return text.data();
  }
  void setText(std::string_view s) {
    const std::size_t n = std::min(s.size(), text.size() - 1);
    // An empty view may have no data at all (an all-blank text trimmed):
    // memcpy from a null pointer is undefined even for no bytes.
    if (n > 0) std::memcpy(text.data(), s.data(), n);
    text[n] = '\0';
    indicator = SQL_NTS;
  }
  // A date or text parameter: the date's ten characters (width 10 at least
  // for a date; a narrower text takes what fits).
  void setDate(Date d) {
    char sql[11];
    writeSqlDate(d, sql);
    setText(std::string_view(sql, 10));
  }
  // A whole number as setNumber would set it, without the round trip
  // through a double: only a short is clamped.
  void setInteger(std::int32_t v) {
    switch (type) {
      case CType::kShort:
        short_value = static_cast<SQLSMALLINT>(std::clamp<std::int32_t>(
            v, std::numeric_limits<SQLSMALLINT>::min(), std::numeric_limits<SQLSMALLINT>::max()));
        return;
      case CType::kLong:
        long_value = v;
        return;
      case CType::kDouble:
      case CType::kDate:
      case CType::kText:
        break;
    }
    double_value = v;
  }
  // Only the bound buffer is written: the one the driver reads.
  void setNumber(double v) {
    switch (type) {
      case CType::kShort:
        short_value = narrow<SQLSMALLINT>(v);
        return;
      case CType::kLong:
        long_value = narrow<SQLINTEGER>(v);
        return;
      case CType::kDouble:
      case CType::kDate:
      case CType::kText:
        break;
    }
    double_value = v;
  }
};

Statement::Statement(Connection& connection, std::string owner, std::string id, std::string cursor,
                     int mode)
    : connection_(connection),
      owner_(std::move(owner)),
      id_(std::move(id)),
      cursor_(std::move(cursor)),
      mode_(mode) {}

// A plan prepared on the server ends with the session: statements end only
// with the data access, just before their connections.
Statement::~Statement() {
  // Disconnecting frees a connection's statement handles, so the handle is released here only
  // while the connection is still up.
  if (stmt_ != SQL_NULL_HSTMT && connection_.connected()) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

int Statement::allocate() {
  const SQLHDBC dbc = Connection::Odbc::handle(connection_);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_))) {
    stmt_ = SQL_NULL_HSTMT;
    Connection::Odbc::recordError(connection_, SQL_HANDLE_DBC, dbc);
    return kRcError;
  }
  connection_.clearError();
  return kRcOk;
}

int Statement::fail() {
  Connection::Odbc::recordError(connection_, SQL_HANDLE_STMT, stmt_);
  return kRcError;
}

// Reports misuse found by this class without calling the driver. HY010 is the ODBC state for a
// function sequence error, recorded with native code 0.
int Statement::sequenceError(std::string_view what) {
  connection_.recordError(std::string(what), "HY010", 0);
  return kRcError;
}

int Statement::setCommandText(std::string_view sql) {
  // The driver already holds the prepared text, so a later change would have no effect on what is
  // run.
  if (prepared_) return sequenceError("Statement text already fixed: " + id_);
  sql_ = adaptSql(connection_.dbms().value_or(Dbms::kOther), sql);
  // Judged on the text as given, because adaptSql can drop a FOR UPDATE clause and the statement
  // would then look like a plain read.
  plain_read_ = isPlainRead(sql);
  return kRcOk;
}

int Statement::setFetchSize(int rows) {
  if (prepared_ || rows < 1) return sequenceError("Invalid fetch size for " + id_);
  fetch_size_ = static_cast<SQLULEN>(rows);
  // Set even for a size of 1. It asks for the server cursor and keeps the statement out of
  // planOnServer.
  block_fetch_ = true;
  return kRcOk;
}

int Statement::bindColumn(int column, CType type, int width) {
  if (prepared_ || column < 1 || (type == CType::kText && width < 1))
    return sequenceError("Invalid column binding for " + id_);
  // Columns are numbered from 1. Numbers left out stay null pointers and are not bound; binding a
  // number again before the first run replaces it.
  if (columns_.size() < static_cast<std::size_t>(column)) columns_.resize(column);
  auto c = std::make_unique<Column>();
  c->type = type;
  c->width = type == CType::kDate ? kDateTextWidth : width;
  // Only the element size is fixed here. The arrays are allocated in bindColumns, since the fetch
  // size may still change.
  c->element = elementSize(type, width);
  columns_[column - 1] = std::move(c);
  return kRcOk;
}

int Statement::bindParameter(int number, CType type, SqlType sql_type, int precision, int scale,
                             int width) {
  if (prepared_ || number < 1 || (type == CType::kText && width < 1))
    return sequenceError("Invalid parameter binding for " + id_);
  if (parameters_.size() < static_cast<std::size_t>(number)) parameters_.resize(number);
  auto p = std::make_unique<Parameter>();
  p->type = type;
  p->sql_type = sql_type;
  p->precision = precision;
  p->scale = scale;
  p->width = type == CType::kDate ? 10 : width;
  if (type == CType::kText || type == CType::kDate) {
    p->text.assign(static_cast<std::size_t>(p->width) + 1, '\0');
    if (type == CType::kDate) p->setDate(Date());
  }
  parameters_[number - 1] = std::move(p);
  return kRcOk;
}

Statement::Parameter* Statement::parameter(int number) {
  // A number out of range and a gap in the numbering both give null, which the setters report as
  // not bound.
  if (number < 1 || static_cast<std::size_t>(number) > parameters_.size()) return nullptr;
  return parameters_[number - 1].get();
}

int Statement::setParameter(int number, std::string_view text) {
  Parameter* p = parameter(number);
  if (!p) return sequenceError("Parameter not bound");
  if (p->type == CType::kDate) {
    p->setDate(dateFromSqlText(text));
    return kRcOk;
  }
  if (p->type != CType::kText) return sequenceError("Text for a numeric parameter");
  // Informix compares CHAR values without their trailing blanks; the other
  // systems compare them as given, so the blanks a fixed-width buffer adds
  // are not sent there.
  const Dbms dbms = connection_.dbms().value_or(Dbms::kOther);
  p->setText(dbms == Dbms::kInformix ? text : trimRight(text));
  return kRcOk;
}

int Statement::setParameter(int number, double value) {
  Parameter* p = parameter(number);
  if (!p) return sequenceError("Parameter not bound");
  if (!isNumeric(p->type)) return sequenceError("Number for a text or date parameter");
  p->setNumber(value);
  return kRcOk;
}

int Statement::setParameter(int number, std::int32_t value) {
  Parameter* p = parameter(number);
  if (!p) return sequenceError("Parameter not bound");
  if (!isNumeric(p->type)) return sequenceError("Number for a text or date parameter");
  p->setInteger(value);
  return kRcOk;
}

int Statement::setParameter(int number, std::int16_t value) {
  return setParameter(number, static_cast<std::int32_t>(value));
}

int Statement::setParameter(int number, Date date) {
  Parameter* p = parameter(number);
  if (!p) return sequenceError("Parameter not bound");
  if (p->type != CType::kDate && p->type != CType::kText)
    return sequenceError("Date for a numeric parameter");
  p->setDate(date);
  return kRcOk;
}

int Statement::setParameter(int number, const Value& value) {
  if (value.isDate()) return setParameter(number, value.date());
  // The time of day is dropped, as parameters carry dates only.
  if (value.isDateTime()) return setParameter(number, value.dateTime().date());
  if (value.isText()) return setParameter(number, std::string_view(value.text()));
  return setParameter(number, value.number());
}

namespace {

// The SQL type, column size and decimal digits a parameter is bound with.
struct SqlBinding {
  SQLSMALLINT type;
  SQLULEN size;
  SQLSMALLINT digits;
};

SqlBinding sqlBindingOf(SqlType sql_type, int precision, int scale, int width, Dbms dbms) {
  switch (sql_type) {
    case SqlType::kNumeric: {
      const auto size = static_cast<SQLULEN>(precision > 0 ? precision : 15);
      // PostgreSQL would compare an integer column with a numeric value by
      // converting the column, which no index serves.
      if (dbms == Dbms::kPostgres && scale == 0) {
        // Nine digits reach at most 999,999,999, which fits a 32-bit integer; ten digits can
        // exceed 2,147,483,647 and take the 64-bit type. An unspecified precision does so too.
        const bool fits_integer = precision > 0 && precision <= 9;
        return {static_cast<SQLSMALLINT>(fits_integer ? SQL_INTEGER : SQL_BIGINT), size, 0};
      }
      return {SQL_NUMERIC, size, static_cast<SQLSMALLINT>(scale)};
    }
    case SqlType::kDate:
      return {SQL_TYPE_DATE, 10, 0};
    case SqlType::kText:
      break;
  }
  // bindParameter demands a width only for CType::kText, so a number sent as SQL text can arrive
  // with width 0, which is raised to 1.
  return {SQL_CHAR, static_cast<SQLULEN>(std::max(width, 1)), 0};
}

// The cast psqlODBC writes after a parameter of that SQL type, so that a
// statement planned by the layer takes its values as the driver's own
// server-side prepare would.
std::string postgresCast(SQLSMALLINT sql_type) {
  switch (sql_type) {
    case SQL_INTEGER:
      return "::int4";
    case SQL_BIGINT:
      return "::int8";
    case SQL_NUMERIC:
      return "::numeric";
    case SQL_TYPE_DATE:
      return "::date";
    default:
      return "";
  }
}

}  // namespace

// PostgreSQL: a statement with parameters is planned once on the server
// and run by name (see server_plan.h); `text` becomes what the driver
// runs. A block-fetch scan keeps its text: the driver declares its server
// cursor over the statement itself.
int Statement::planOnServer(std::string& text) {
  if (connection_.dbms() != Dbms::kPostgres || block_fetch_) return kRcOk;
  std::vector<std::string> casts;
  // An unbound number still adds an empty cast, so that the later casts keep their positions.
  for (const auto& p : parameters_)
    casts.push_back(
        p ? postgresCast(
                sqlBindingOf(p->sql_type, p->precision, p->scale, p->width, Dbms::kPostgres).type)
          : std::string());
  // A name already set means that PREPARE succeeded but a later step of prepare() failed. The
  // retry reuses that plan, as the server refuses a second PREPARE under the same name.
  const std::string name = plan_name_.empty() ? connection_.newPlanName() : plan_name_;
  const std::optional<ServerPlan> plan = serverPlan(sql_, name, casts);
  // `text` still holds the statement itself, which the driver then runs as written.
  if (!plan) return kRcOk;
  if (plan_name_.empty()) {
    if (const int rc = connection_.execDirect(plan->prepare); rc != kRcOk) return rc;
    // Kept only after the server accepted the plan; after a failure the next attempt asks for a
    // new name.
    plan_name_ = name;
  }
  text = plan->execute;
  return kRcOk;
}

int Statement::prepare() {
  if (prepared_) return kRcOk;
  if (stmt_ == SQL_NULL_HSTMT) return sequenceError("Statement not declared");
  std::string text = sql_;
  if (const int rc = planOnServer(text); rc != kRcOk) return rc;
  // The driver decides at prepare and bind time how it will execute.
  connection_.useServerCursor(block_fetch_);
  if (!SQL_SUCCEEDED(SQLPrepare(stmt_, reinterpret_cast<SQLCHAR*>(text.data()),
                                static_cast<SQLINTEGER>(text.size()))))
    return fail();
  if (const int rc = bindColumns(); rc != kRcOk) return rc;
  if (const int rc = bindParameters(); rc != kRcOk) return rc;
  // Set last, so that a failure in any step above makes the next run go through all of them again.
  prepared_ = true;
  return kRcOk;
}

// Column-wise arrays of fetch_size_ rows, one per bound column.
int Statement::bindColumns() {
  SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN),
                 0);
  // One SQLFetch then fills up to fetch_size_ rows and writes their number to rows_fetched_, whose
  // address is bound below.
  if (!SQL_SUCCEEDED(SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_ARRAY_SIZE,
                                    reinterpret_cast<SQLPOINTER>(fetch_size_), 0)))
    return fail();
  SQLSetStmtAttr(stmt_, SQL_ATTR_ROWS_FETCHED_PTR, &rows_fetched_, 0);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    Column* c = columns_[i].get();
    if (!c) continue;
    // Sized before SQLBindCol, which keeps the addresses: resizing either vector later would leave
    // the driver writing to freed memory. A width of 20 and 50 rows take 21 * 50 = 1050 bytes.
    c->data.assign(c->element * fetch_size_, '\0');
    c->indicator.assign(fetch_size_, SQL_NULL_DATA);
    if (!SQL_SUCCEEDED(SQLBindCol(stmt_, static_cast<SQLUSMALLINT>(i + 1), cTypeOf(c->type),
                                  c->data.data(), static_cast<SQLLEN>(c->element),
                                  c->indicator.data())))
      return fail();
  }
  return kRcOk;
}

int Statement::bindParameters() {
  const Dbms dbms = connection_.dbms().value_or(Dbms::kOther);
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    Parameter* p = parameters_[i].get();
    if (!p) continue;
    const SqlBinding sql = sqlBindingOf(p->sql_type, p->precision, p->scale, p->width, dbms);
    // The buffer size including the NUL for texts and dates. Numbers pass 0, which ODBC ignores
    // for fixed-size C types.
    const SQLLEN length = p->text.empty() ? 0 : static_cast<SQLLEN>(p->text.size());
    if (!SQL_SUCCEEDED(SQLBindParameter(stmt_, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                                        cTypeOf(p->type), sql.type, sql.size, sql.digits,
                                        p->buffer(), length, &p->indicator)))
      return fail();
  }
  return kRcOk;
}

int Statement::closeResult() {
  has_row_ = false;
  at_end_ = false;
  if (!open_ || stmt_ == SQL_NULL_HSTMT) return kRcOk;
  // Cleared before the call, so a failed close is not repeated. SQL_CLOSE discards the pending
  // rows but keeps the prepared text and the bindings for the next run.
  open_ = false;
  if (!SQL_SUCCEEDED(SQLFreeStmt(stmt_, SQL_CLOSE))) return fail();
  return kRcOk;
}

int Statement::fetchBlock() {
  rows_fetched_ = 0;
  const SQLRETURN rc = SQLFetch(stmt_);
  // Dropped before the result is checked, because the fetch may have overwritten the block; after
  // an error there is no current row.
  has_row_ = false;
  if (rc == SQL_NO_DATA) {
    at_end_ = true;
    connection_.recordNoData();
    return kRcNoData;
  }
  if (!SQL_SUCCEEDED(rc)) return fail();
  row_ = 0;
  // A successful fetch without rows is treated as end of data as well, so has_row_ guarantees that
  // row_ lies within the block.
  if (rows_fetched_ == 0) {
    at_end_ = true;
    connection_.recordNoData();
    return kRcNoData;
  }
  has_row_ = true;
  connection_.clearError();
  return kRcOk;
}

// Executes with the current parameters: prepared on first use, the
// transaction begun where the layer begins it.
int Statement::run() {
  if (const int rc = connection_.beginWork(takesWriteLock()); rc != kRcOk) return rc;
  // ODBC refuses to execute a statement whose cursor is still open. This also clears the row state
  // of the previous run.
  closeResult();
  if (const int rc = prepare(); rc != kRcOk) return rc;
  // Repeated although prepare() does it too: the setting belongs to the connection, where another
  // statement may have changed it, and prepare() returns early once prepared.
  connection_.useServerCursor(block_fetch_);
  const SQLRETURN rc = SQLExecute(stmt_);
  // An UPDATE or DELETE that matched no rows ends this way. The callers record the end of data.
  if (rc == SQL_NO_DATA) return kRcNoData;
  if (!SQL_SUCCEEDED(rc)) {
    // The error is read before the cursor is closed, since the next call on the handle discards
    // its diagnostics.
    const int failed = fail();
    SQLFreeStmt(stmt_, SQL_CLOSE);
    return failed;
  }
  return kRcOk;
}

int Statement::fetchFirst() {
  const int rc = run();
  if (rc != kRcOk) {
    if (rc == kRcNoData) {
      at_end_ = true;
      connection_.recordNoData();
    }
    return rc;
  }
  // Set before the fetch, so that closeResult also closes a cursor that gave no rows or failed.
  open_ = true;
  return fetchBlock();
}

int Statement::fetchNext() {
  if (!open_) return sequenceError("Function sequence error: no open result for " + id_);
  // With a fetch size of 3 and 7 rows, the blocks hold 3, 3 and 1 rows, and the driver is called
  // only when a block is used up. After execute() no block is loaded yet, so the first call
  // fetches one.
  if (has_row_ && row_ + 1 < rows_fetched_) {
    ++row_;
    connection_.clearError();
    return kRcOk;
  }
  // Once the end was seen, it is reported again without another call to the driver.
  if (at_end_) {
    has_row_ = false;
    at_end_ = true;
    connection_.recordNoData();
    return kRcNoData;
  }
  return fetchBlock();
}

int Statement::execute() {
  const int rc = run();
  if (rc == kRcNoData) {
    connection_.recordNoData();
    return kRcNoData;
  }
  if (rc != kRcOk) return rc;
  open_ = true;  // a result, if the statement has one, stays until closed
  connection_.clearError();
  return kRcOk;
}

// Null when there is no current row or the column is out of range or unbound; the getColumn
// overloads answer that with kRcNoData and leave the caller's variable as it was.
const Statement::Column* Statement::current(int column) const {
  if (!has_row_ || column < 1 || static_cast<std::size_t>(column) > columns_.size()) return nullptr;
  return columns_[column - 1].get();
}

// Every column of the current row into its target, the row looked up
// once: as getColumn column by column would give.
int Statement::getColumns(const std::vector<Target>& targets) const {
  if (targets.empty()) return kRcOk;
  if (!has_row_) return kRcNoData;
  int result = kRcOk;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Column* c = i < columns_.size() ? columns_[i].get() : nullptr;
    const int rc =
        c ? std::visit([&](auto* variable) { return read(*c, *variable); }, targets[i].variable())
          : kRcNoData;
    if (rc != kRcOk) result = rc;
  }
  return result;
}

// Written over the variable's own characters: a receiving buffer keeps its
// width from row to row, so no row needs new storage.
int Statement::read(const Column& c, std::string& text) const {
  const bool null = c.isNull(row_);
  if (!null && c.type != CType::kText && c.type != CType::kDate) return kRcError;
  const std::size_t width = static_cast<std::size_t>(c.width);
  const std::string_view value = null ? std::string_view() : c.text(row_).substr(0, width);
  text.resize(width);
  std::copy(value.begin(), value.end(), text.begin());
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(value.size()), text.end(), ' ');
  return kRcOk;
}

int Statement::read(const Column& c, double& number) const {
  if (!isNumeric(c.type)) return kRcError;
  number = c.isNull(row_) ? 0 : c.number(row_);
  return kRcOk;
}

// An integer column into an integer of at least its size is copied as it
// is; any other numeric column is rounded and clamped.
int Statement::read(const Column& c, std::int32_t& number) const {
  if (c.type == CType::kLong || c.type == CType::kShort) {
    number = c.isNull(row_) ? 0 : static_cast<std::int32_t>(c.integer(row_));
    return kRcOk;
  }
  double v = 0;
  const int rc = read(c, v);
  if (rc == kRcOk) number = narrow<std::int32_t>(v);
  return rc;
}

int Statement::read(const Column& c, std::int16_t& number) const {
  if (c.type == CType::kShort) {
    number = c.isNull(row_) ? 0 : static_cast<std::int16_t>(c.integer(row_));
    return kRcOk;
  }
  double v = 0;
  const int rc = read(c, v);
  if (rc == kRcOk) number = narrow<std::int16_t>(v);
  return rc;
}

int Statement::read(const Column& c, Date& date) const {
  if (c.type != CType::kDate && c.type != CType::kText) return kRcError;
  date = c.isNull(row_) ? Date() : dateFromSqlText(c.text(row_));
  return kRcOk;
}

int Statement::read(const Column& c, Value& value) const {
  switch (c.type) {
    case CType::kDate: {
      Date d;
      read(c, d);
      value = Value(d);
      return kRcOk;
    }
    case CType::kText: {
      std::string s;
      read(c, s);
      value = Value(std::move(s));
      return kRcOk;
    }
    case CType::kShort:
    case CType::kLong:
    case CType::kDouble:
      break;
  }
  double n = 0;
  read(c, n);
  value = Value(n);
  return kRcOk;
}

int Statement::getColumn(int column, std::string& text) const {
  const Column* c = current(column);
  return c ? read(*c, text) : kRcNoData;
}

int Statement::getColumn(int column, std::int16_t& number) const {
  const Column* c = current(column);
  return c ? read(*c, number) : kRcNoData;
}

int Statement::getColumn(int column, std::int32_t& number) const {
  const Column* c = current(column);
  return c ? read(*c, number) : kRcNoData;
}

int Statement::getColumn(int column, double& number) const {
  const Column* c = current(column);
  return c ? read(*c, number) : kRcNoData;
}

int Statement::getColumn(int column, Date& date) const {
  const Column* c = current(column);
  return c ? read(*c, date) : kRcNoData;
}

int Statement::getColumn(int column, Value& value) const {
  const Column* c = current(column);
  return c ? read(*c, value) : kRcNoData;
}

}  // namespace kex::data
