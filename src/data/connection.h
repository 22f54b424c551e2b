// One ODBC connection of the data-access layer: connect through the driver
// manager, the system it reaches (SQL_DBMS_NAME), its transaction, and the
// first error of its last failed call, which the result classifier reads.
//
// A failed statement never ends the transaction: SQLite and Informix roll
// back only the statement; on PostgreSQL, which aborts the whole
// transaction at any error, psqlODBC sends a savepoint and its release
// with every statement, in the statement's own round trip (Protocol=7.4-2,
// simple queries), and rolls back to it after a failure.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/dbms.h"
#include "data/types.h"

namespace kex::data {

// The first diagnostic record of a failed call, as the driver gave it
// (passwords already removed from the message).
struct Diagnostic {
  std::string message;
  std::string state;
  long native = 0;
};

// The transaction isolation levels a connection can be opened with.
enum class Isolation { kReadUncommitted, kReadCommitted, kRepeatableRead, kSerializable };

// How the system keeps identifiers written without quotes (ODBC's
// SQL_IDENTIFIER_CASE): upper or lower case, or as written, telling case
// apart or not.
enum class IdentifierStorage { kUpper, kLower, kAsWrittenCaseSensitive, kAsWritten };

class Connection {
 public:
  // The driver manager's side of the connection, known to the layer's own
  // sources only (data/odbc.h).
  struct Odbc;

  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects with a full connection string, without prompting. On the
  // systems that need them the layer's own attributes are added (see
  // connectAttributes) and the session statements run. Autocommit stays on
  // until open().
  int connect(std::string_view connection_string);
  // Runs a statement at connect, adapted to the system; one the system does
  // not need is skipped.
  int runConnectStatement(std::string_view sql);
  // Starts work: the isolation level (where the driver supports it) and
  // manual commit. SQLite keeps driver autocommit and gets explicit
  // transactions ("BEGIN IMMEDIATE" before the first statement), so that a
  // conflict between two writers is always a plain wait on the other.
  // Without transaction integrity every statement commits itself.
  int open(Isolation isolation = Isolation::kReadUncommitted, bool transaction_integrity = true);

  // Before every statement: starts the transaction where the layer does it
  // itself (SQLite, "BEGIN IMMEDIATE": the write lock first, so that a
  // conflict between two writers is always a plain wait on the other). A
  // plain read outside a transaction (`write_lock` off) takes no lock: in
  // WAL mode it reads the last committed state, neither waits for a writer
  // nor holds one up, and lets go of its snapshot when its result is
  // closed. A scan declared for block fetch takes the write lock like a
  // write, since the writes it drives could not get it while its snapshot
  // is open and older than another writer's commit.
  int beginWork(bool write_lock = true);

  // PostgreSQL: a name for a statement planned on the server, unique on
  // the connection.
  std::string newPlanName() { return "kex_plan_" + std::to_string(++plans_); }
  // PostgreSQL: results of the next statements read through a server-side
  // cursor in rounds (on) or whole (off).
  void useServerCursor(bool on);
  int commit();
  int rollback();
  void disconnect();

  // Runs one statement directly (no result wanted).
  int execDirect(std::string_view sql);

  bool connected() const { return connected_; }
  // The system; none when connected but the driver does not tell. A
  // connection not (yet) connected speaks through the driver manager and
  // counts as kOther.
  std::optional<Dbms> dbms() const;
  const std::string& dbmsName() const { return dbms_name_; }
  // How the system keeps unquoted identifiers, and the character that
  // quotes one (a blank when the system quotes none); none when the driver
  // does not tell.
  std::optional<IdentifierStorage> identifierStorage() const;
  std::optional<std::string> identifierQuote() const;

  // The record of an end of data, the same on every system.
  static const Diagnostic& endOfData();
  // The first error of the last failed call; empty after a success, the
  // end of data record after one.
  const Diagnostic& firstError() const { return at_end_of_data_ ? endOfData() : error_; }
  // Whether the last call ended at its end of data and nothing failed
  // since: every end of data the same record, kept as a flag so that a
  // scan's end costs no text.
  bool atEndOfData() const { return at_end_of_data_; }
  void clearError() {
    at_end_of_data_ = false;
    if (error_.native != 0 || !error_.message.empty() || !error_.state.empty())
      error_ = Diagnostic{};
  }
  void recordNoData() {
    clearError();
    at_end_of_data_ = true;
  }
  void recordError(std::string message, std::string state, long native);

 private:
  int driverConnect(const std::string& connection_string);
  static bool forPostgresDriver(std::string_view connection_string);
  bool connectionLost() const;
  std::unique_ptr<Odbc> odbc_;
  bool connected_ = false;
  bool own_transactions_ = false;  // SQLite: BEGIN IMMEDIATE / COMMIT by hand
  bool in_transaction_ = false;
  bool autocommit_ = true;
  unsigned plans_ = 0;
  int server_cursor_ = -1;  // the driver's setting as last sent; -1 unknown
  std::string dbms_name_;
  std::optional<Dbms> dbms_;
  Diagnostic error_;
  bool at_end_of_data_ = false;
};

}  // namespace kex::data
