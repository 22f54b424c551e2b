#include "sql/direct_sql.h"

#include "base/config.h"
#include "base/error.h"
#include "base/latin1.h"
#include "data/connection_string.h"
#include "runtime/ui.h"
#include "sql/result_table.h"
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
  auto attempt = [&] { return !cs.empty() && connection_->connect(cs) == data::kRcOk; };
  bool ok = attempt();
  if (!ok) {
    // The second attempt shows the driver's messages; the first one none.
    ok = attempt();
    if (!ok)
      ui::current().message(ui::MessageBox{failureText(*connection_, !cs.empty()), "KEX",
                                           ui::Icon::kStop, ui::Buttons::kOk, 1});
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

int DirectSql::prepare(std::string_view sql) {
  if (!connected()) return -1;
  releasePrepared();
  prepared_ = std::make_unique<data::DirectStatement>(*connection_);
  if (prepared_->allocate() != data::kRcOk) {
    releasePrepared();
    return -1;
  }
  if (prepared_->prepare(sql) != data::kRcOk) {
    releasePrepared();
    return -1;
  }
  return 1;
}

int DirectSql::run(data::DirectStatement& statement, bool prepared) {
  int result_sets = 0;
  std::unique_ptr<worktable::WorkTable> first;
  try {
    for (;;) {
      if (!resultColumns(statement).empty()) {
        auto table = readResult(statement);
        if (!first) first = std::move(table);
        ++result_sets;
      }
      const int more = statement.moreResults();
      if (more == data::kRcNoData) break;
      if (more != data::kRcOk) return -1;
    }
  } catch (const Error&) {
    if (prepared) statement.closeResult();
    return -1;
  }
  if (prepared) statement.closeResult();
  if (first) worktable::WorkSession::global().adopt(std::move(first));
  return std::max(result_sets, 1);
}

int DirectSql::execute(std::string_view sql) {
  if (!connected()) return -1;
  if (trim(sql).empty()) {
    if (!prepared_) return -1;
    if (prepared_->execute() == data::kRcError) {
      prepared_->closeResult();
      return -1;
    }
    return run(*prepared_, true);
  }
  data::DirectStatement statement(*connection_);
  if (statement.allocate() != data::kRcOk) return -1;
  return statement.execDirect(sql) == data::kRcError ? -1 : run(statement, false);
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

void DirectSql::beginWork(bool read_committed) {
  if (!connected()) return;
  const std::string begin = adapted("begin work");
  const std::string level =
      adapted(read_committed ? "set transaction isolation level read committed"
                             : "set transaction isolation level read uncommitted");
  if (connection_->dbms() == data::Dbms::kPostgres) {
    // psqlODBC puts a savepoint before every statement inside a transaction
    // (its statement-level rollback), and PostgreSQL refuses an isolation
    // level inside a savepoint: the two go in one batch, in their order.
    connection_->execDirect(begin + "; " + level);
    return;
  }
  connection_->execDirect(begin);
  if (!level.empty()) connection_->execDirect(level);
}

void DirectSql::commitWork() {
  if (connected()) connection_->execDirect(adapted("commit work"));
}

std::unique_ptr<worktable::WorkTable> DirectSql::query(std::string_view sql, std::string* error) {
  auto report = [&](std::string text) {
    if (error) *error = std::move(text);
    return nullptr;
  };
  if (!connected()) return report(std::string("No hay conexión SQL."_l1));
  data::DirectStatement statement(*connection_);
  if (statement.allocate() != data::kRcOk) return report(std::string("No hay conexión SQL."_l1));
  std::unique_ptr<worktable::WorkTable> table;
  if (statement.execDirect(sql) != data::kRcOk) {
    if (error) *error = statementError(statement);
  } else {
    try {
      table = readResult(statement);
    } catch (const Error& e) {
      if (error) *error = e.what();
    }
  }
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
int prepareSQL(std::string_view sql) { return DirectSql::global().prepare(sql); }
int execSQL(std::string_view sql) { return DirectSql::global().execute(sql); }
void beginWork(bool read_committed) { DirectSql::global().beginWork(read_committed); }
void commitWork() { DirectSql::global().commitWork(); }

}  // namespace kex::sql
