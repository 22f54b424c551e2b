#include "sql/direct_sql.h"

#include "base/config.h"
#include "base/error.h"
#include "base/latin1.h"
#include "data/connection_string.h"
#include "runtime/failure_report.h"
#include "runtime/ui.h"
#include "sql/result_table.h"
#include "sql/statement_failure.h"
#include "sql/table_name.h"
#include "worktable/work_session.h"

namespace kex::sql {
namespace {

using namespace kex::literals;

std::string connectionString() {
  const Config& config = Config::global();
  const std::string source = config.getOr("SqlDataSource", "");
  if (source.empty()) return {};
  std::string cs =
      data::isConnectionString(source) ? source : data::appendAttribute("", "DSN", source);
  const std::string user = config.getOr("SqlUser", "");
  const std::string password = config.getOr("SqlPassword", "");
  data::registerSecret(password);
  if (!user.empty()) cs = data::appendAttribute(cs, "UID", user);
  if (!password.empty()) cs = data::appendAttribute(cs, "PWD", password);
  return cs;
}

// The data source as a reason names it: the name of SqlDataSource, or of a
// connection string its data source, database or server (never a pair that
// holds the password).
std::string sourceLabel() {
  const std::string source = Config::global().getOr("SqlDataSource", "");
  if (!data::isConnectionString(source)) return data::scrubSecrets(source);
  for (const char* keyword : {"DSN", "Database", "Server"})
    if (std::optional<std::string> value = data::connectionStringValue(source, keyword))
      return data::scrubSecrets(*value);
  return "SqlDataSource";
}

// The driver's text for the user: its message, or why nothing was tried.
std::string failureText(const data::Connection& connection, bool configured) {
  if (!configured) return "No hay origen de datos SQL (SqlDataSource).";
  const data::Diagnostic& d = connection.firstError();
  if (d.message.empty()) return "No se pudo conectar al origen de datos SQL.";
  return d.state.empty() ? d.message : "[" + d.state + "] " + d.message;
}

}  // namespace

DirectSql& DirectSql::global() {
  static DirectSql direct;
  return direct;
}

DirectSql::~DirectSql() { releasePrepared(); }

int DirectSql::connect() {
  attempted_ = true;
  releasePrepared();
  connection_ = std::make_unique<data::Connection>();
  const std::string cs = connectionString();
  source_ = sourceLabel();
  auto attempt = [&] { return !cs.empty() && connection_->connect(cs) == data::kRcOk; };
  bool ok = attempt();
  if (!ok) {
    // The second attempt shows the driver's messages; the first one none.
    ok = attempt();
    if (!ok) {
      const std::string text = failureText(*connection_, !cs.empty());
      ui::current().message(ui::MessageBox{text, "KEX", ui::Icon::kStop, ui::Buttons::kOk, 1});
      keepLastError(cs.empty() ? "xconnect: " + text
                               : "xconnect: origen de datos \"" + source_ + "\": " + text);
    }
  }
  handle_ = ok ? ++connects_ : -1;
  return handle_;
}

void DirectSql::disconnect() {
  if (handle_ <= 0 || !connection_) return;
  releasePrepared();
  connection_->disconnect();
}

void DirectSql::reset() {
  releasePrepared();
  connection_.reset();
  handle_ = 0;
  attempted_ = false;
}

void DirectSql::releasePrepared() { prepared_.reset(); }

Status DirectSql::usable() const {
  if (connected()) return Status();
  if (source_.empty()) return Status(FailureKind::kNotFound, std::string("no hay conexión SQL"_l1));
  return Status(FailureKind::kNotFound,
                std::string("no hay conexión SQL con el origen de datos \""_l1) + source_ + "\"");
}

Status DirectSql::fromSource(const Status& status) const {
  return status.within("origen de datos \"" + source_ + "\"");
}

Status DirectSql::failure(const data::DirectStatement& statement, std::string_view what) const {
  return fromSource(statementFailure(statement, what));
}

Status DirectSql::prepare(std::string_view sql) {
  releasePrepared();
  if (Status status = usable(); !status.ok()) return status;
  auto statement = std::make_unique<data::DirectStatement>(*connection_);
  if (statement->allocate() != data::kRcOk)
    return failure(*statement, "no se pudo crear la instrucción"_l1);
  if (statement->prepare(sql) != data::kRcOk)
    return failure(*statement, "no se pudo preparar la instrucción"_l1);
  prepared_ = std::move(statement);
  return Status();
}

Result<int> DirectSql::run(data::DirectStatement& statement) {
  int result_sets = 0;
  std::unique_ptr<worktable::WorkTable> first;
  for (;;) {
    int columns = 0;
    if (statement.columnCount(columns) != data::kRcOk)
      return failure(statement, "no se pudieron contar las columnas del resultado");
    if (columns > 0) {
      Result<std::unique_ptr<worktable::WorkTable>> table = readResult(statement);
      if (!table) return fromSource(table.status());
      if (!first) first = std::move(*table);
      ++result_sets;
    }
    const int more = statement.moreResults();
    if (more == data::kRcNoData) break;
    if (more != data::kRcOk) return failure(statement, "no se pudo leer el resultado");
  }
  if (first) worktable::WorkSession::global().adopt(std::move(first));
  return std::max(result_sets, 1);
}

Result<int> DirectSql::execute(std::string_view sql) {
  if (Status status = usable(); !status.ok()) return status;
  if (trim(sql).empty()) {
    if (!prepared_)
      return Status(FailureKind::kNotFound,
                    std::string("no hay instrucción preparada (prepareSQL)"_l1));
    // The result is closed after, so that the statement can run again.
    Result<int> result_sets = prepared_->execute() == data::kRcError
                                  ? Result<int>(failure(*prepared_, "la instrucción falló"_l1))
                                  : run(*prepared_);
    prepared_->closeResult();
    return result_sets;
  }
  data::DirectStatement statement(*connection_);
  if (statement.allocate() != data::kRcOk)
    return failure(statement, "no se pudo crear la instrucción"_l1);
  // kRcNoData: a write that touched no row, which is a success.
  if (statement.execDirect(sql) == data::kRcError)
    return failure(statement, "la instrucción falló"_l1);
  return run(statement);
}

Status DirectSql::send(std::string_view sql, std::string_view what) {
  data::DirectStatement statement(*connection_);
  if (statement.allocate() != data::kRcOk) return failure(statement, what);
  int rc = statement.execDirect(sql);
  while (rc != data::kRcError) {
    rc = statement.moreResults();
    if (rc == data::kRcNoData) return Status();
  }
  return failure(statement, what);
}

std::string DirectSql::adapted(std::string_view sql) const {
  const std::optional<data::Dbms> dbms = connection_ ? connection_->dbms() : std::nullopt;
  if (dbms != data::Dbms::kSqlite) return std::string(sql);
  // SQLite has neither "begin work" nor isolation levels: a transaction
  // that takes the write lock first (so that two writers wait on each other
  // instead of locking each other out) and serializable reads throughout.
  const std::string text = lower(sql);
  if (text == "begin work") return "BEGIN IMMEDIATE";
  if (text == "commit work") return "COMMIT";
  if (text.rfind("set transaction isolation level", 0) == 0) return {};
  return std::string(sql);
}

Status DirectSql::beginWork(bool read_committed) {
  if (Status status = usable(); !status.ok()) return status;
  const std::string begin = adapted("begin work");
  const std::string level =
      adapted(read_committed ? "set transaction isolation level read committed"
                             : "set transaction isolation level read uncommitted");
  constexpr std::string_view kNotBegun = "no se inició la transacción"_l1;
  constexpr std::string_view kNoLevel = "no se fijó el nivel de aislamiento de la transacción"_l1;
  if (connection_->dbms() == data::Dbms::kPostgres) {
    // psqlODBC puts a savepoint before every statement inside a transaction
    // (its statement-level rollback), and PostgreSQL refuses an isolation
    // level inside a savepoint: the two go in one batch, in their order.
    return send(begin + "; " + level, kNotBegun);
  }
  if (Status begun = send(begin, kNotBegun); !begun.ok()) return begun;
  return level.empty() ? Status() : send(level, kNoLevel);
}

Status DirectSql::commitWork() {
  if (Status status = usable(); !status.ok()) return status;
  const Status committed = send(adapted("commit work"), "no se confirmó la transacción"_l1);
  if (committed.ok() || connection_->dbms() != data::Dbms::kSqlite) return committed;
  // PostgreSQL ends a transaction whose commit failed (a deferred
  // constraint, a serialization failure) by rolling it back; SQLite keeps it
  // open, holding the write lock, and a later commit would store it after
  // all. The suite has no rollback, so it is rolled back here: the failed
  // commit leaves nothing of the transaction on either system, and no other
  // writer waits on it. A ROLLBACK that fails finds no transaction to end.
  if (connection_->execDirect("ROLLBACK") != data::kRcOk) return committed;
  return Status(committed.kind(),
                committed.reason() + std::string(" (la transacción se deshizo)"_l1));
}

Result<std::unique_ptr<worktable::WorkTable>> DirectSql::query(std::string_view sql) {
  if (Status status = usable(); !status.ok()) return status;
  data::DirectStatement statement(*connection_);
  if (statement.allocate() != data::kRcOk)
    return failure(statement, "no se pudo crear la instrucción"_l1);
  if (statement.execDirect(sql) != data::kRcOk) return failure(statement, "la consulta falló");
  Result<std::unique_ptr<worktable::WorkTable>> table = readResult(statement);
  if (!table) return fromSource(table.status());
  return table;
}

std::optional<std::string> DirectSql::tableReference(std::string_view name) const {
  IdentifierCase folding = IdentifierCase::kAsWritten;
  std::string quote = "\"";
  if (connected()) {
    if (const std::optional<data::IdentifierStorage> stored = connection_->identifierStorage())
      folding = *stored == data::IdentifierStorage::kUpper   ? IdentifierCase::kUpper
                : *stored == data::IdentifierStorage::kLower ? IdentifierCase::kLower
                                                             : IdentifierCase::kAsWritten;
    if (const std::optional<std::string> q = connection_->identifierQuote())
      quote = std::string(trim(*q));  // a blank: the system quotes no names
  }
  return quoteTableName(name, folding, quote);
}

int xconnect() { return DirectSql::global().connect(); }
void xdisconn() { DirectSql::global().disconnect(); }
bool isdbf() { return DirectSql::global().localTables(); }

int prepareSQL(std::string_view sql) {
  const Status prepared = DirectSql::global().prepare(sql);
  if (prepared.ok()) return 1;
  reportFailure(prepared.within("prepareSQL"));
  return -1;
}

int execSQL(std::string_view sql) {
  const Result<int> result_sets = DirectSql::global().execute(sql);
  if (result_sets) return *result_sets;
  reportFailure(result_sets.status().within("execSQL"));
  return -1;
}

bool beginWork(bool read_committed) {
  const Status begun = DirectSql::global().beginWork(read_committed);
  reportFailure(begun.within("beginWork"));
  return begun.ok();
}

bool commitWork() {
  const Status committed = DirectSql::global().commitWork();
  reportFailure(committed.within("commitWork"));
  return committed.ok();
}

}  // namespace kex::sql
