// The direct SQL connection: one process-wide connection beside the
// default data store, on which the library sends SQL texts as they are and
// takes their results into the work table.
//
// Its settings come from the program's configuration (korvane.conf or
// KORVANE_<KEY>), with no built-in values: SqlDataSource (an ODBC data
// source name or a full connection string), SqlUser, SqlPassword. The
// password never shows in a message.
//
// The connection also decides where the library's table routines work: on
// local tables until xconnect() has been called, on the SQL database from
// then on, even when the connect failed or xdisconn() closed it (isdbf()).
//
//   if (xconnect() > 0) {
//     if (execSQL("select codigo, nombre from clientes") > 0)
//       kex::worktable::exportWorkTable(...);   // micursor holds the rows
//     beginWork();                              // begin + read uncommitted
//     execSQL("update clientes set activo = 1");
//     if (!commitWork()) ...;                   // xLastError() tells why
//   }
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "data/connection.h"
#include "data/direct_statement.h"
#include "worktable/work_table.h"

namespace kex::sql {

class DirectSql {
 public:
  static DirectSql& global();
  DirectSql() = default;
  ~DirectSql();
  DirectSql(const DirectSql&) = delete;
  DirectSql& operator=(const DirectSql&) = delete;

  // xconnect: connects with the settings; on failure once more, this time
  // showing the driver's message to the user. The handle: positive when
  // connected, negative when not.
  int connect();
  // xdisconn: closes the connection when it is open.
  void disconnect();
  // True until connect() was first called.
  bool localTables() const { return !attempted_; }
  // 0 before the first connect().
  int handle() const { return handle_; }
  bool connected() const { return connection_ && connection_->connected(); }

  // prepareSQL: prepares the text for a later execute(""). A text the
  // system cannot prepare fails here, with the driver's reasons.
  [[nodiscard]] Status prepare(std::string_view sql);
  // execSQL: runs the text, or with an empty text the statement last
  // prepared. The first result set, when there is one, replaces the work
  // table. The number of result sets (1 for a statement without one, as a
  // write that touched no row), or the failure (the work table then stays
  // as it was).
  [[nodiscard]] Result<int> execute(std::string_view sql);
  // beginWork: "begin work", then the isolation level (read uncommitted, or
  // read committed when asked), in that order.
  [[nodiscard]] Status beginWork(bool read_committed);
  // commitWork: "commit work". When the commit fails the transaction is
  // over all the same, as the system ended it or as this layer ends it
  // (see the source): nothing of it is kept.
  [[nodiscard]] Status commitWork();

  // Runs a query and returns its first result set as a table of its own.
  [[nodiscard]] Result<std::unique_ptr<worktable::WorkTable>> query(std::string_view sql);
  // A table name checked and quoted for this connection's system (see
  // table_name.h); none when it is no identifier.
  std::optional<std::string> tableReference(std::string_view name) const;

  // The statement a fixed statement of this layer becomes on the system
  // ("begin work" on SQLite is "BEGIN IMMEDIATE"); empty: not sent.
  std::string adapted(std::string_view sql) const;

  // Closes the connection and goes back to local tables (tests).
  void reset();

 private:
  // Success while connected, else why not.
  Status usable() const;
  // A statement's failure, the data source named.
  Status failure(const data::DirectStatement& statement, std::string_view what) const;
  Status fromSource(const Status& status) const;
  // Reads the result sets of a statement that has run; the first one
  // becomes the work table.
  Result<int> run(data::DirectStatement& statement);
  // Runs a statement of the layer's own (no result wanted), every result
  // of a batch checked.
  Status send(std::string_view sql, std::string_view what);
  void releasePrepared();

  std::unique_ptr<data::Connection> connection_;
  std::unique_ptr<data::DirectStatement> prepared_;
  std::string source_;  // the data source as reasons name it: never a password
  int handle_ = 0;
  int connects_ = 0;
  bool attempted_ = false;
};

// The procedures with the suite's names, on DirectSql::global(). A failure
// gives the suite's failure value (-1, false) and its reason goes on the
// status line and stays as the last error (xLastError).
int xconnect();
void xdisconn();
bool isdbf();
int prepareSQL(std::string_view sql);
int execSQL(std::string_view sql);
bool beginWork(bool read_committed = false);
bool commitWork();

}  // namespace kex::sql
