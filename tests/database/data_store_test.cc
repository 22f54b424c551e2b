// The default data store: where its settings come from, the embedded
// default, and a data source that cannot be reached.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "base/config.h"
#include "base/error.h"
#include "base/latin1.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/data_access.h"
#include "data/default_store.h"
#include "database/db_fixture.h"
#include "runtime/registry.h"

namespace kex::test {
namespace {

using namespace kex::data;

class StoreTest : public DataStoreTest {
 protected:
  // Connects with the given settings and returns the fatal stop's text;
  // fails the test when the connect succeeds.
  std::string failingConnect(const std::string& source, const std::string& user,
                             const std::string& password) {
    Config::global().clear();
    Config::global().set("DefaultDataSource", source);
    Config::global().set("DefaultUser", user);
    Config::global().set("DefaultPassword", password);
    try {
      connectDefaultStore();
    } catch (const FatalStop& stop) {
      EXPECT_NE(stop.exitStatus(), 0);
      EXPECT_FALSE(isConnected());
      return stop.what();
    }
    ADD_FAILURE() << "connected to " << scrubSecrets(source);
    return "";
  }

  void expectNoSecretShown(const std::string& secret) {
    for (const auto& shown : ui().messages()) {
      EXPECT_EQ(shown.box.text.find(secret), std::string::npos) << shown.box.text;
      EXPECT_EQ(shown.box.title.find(secret), std::string::npos);
    }
  }
};

TEST_F(StoreTest, MissingDataSourceGivesTheDriverMessageAndNoPassword) {
  const std::string what = failingConnect("KexNoSuchSource", "someone", "Hidden-Pw-4711");
  EXPECT_NE(what.find("Data source name not found"), std::string::npos) << what;
  EXPECT_EQ(what.rfind("Error:", 0), 0u) << what;
  EXPECT_EQ(what.substr(what.size() - 10), " Aborting.");
  ASSERT_EQ(ui().messages().size(), 1u);
  EXPECT_EQ(ui().messages()[0].box.text, what);
  EXPECT_EQ(what.find("Hidden-Pw-4711"), std::string::npos);
  expectNoSecretShown("Hidden-Pw-4711");
}

TEST_F(StoreTest, UnknownDriverInConnectionStringKeepsItsPasswordHidden) {
  const std::string what =
      failingConnect("Driver=KexNoSuchDriver;Database=x;PWD=Inline-Pw-0815;", "", "");
  EXPECT_EQ(what.rfind("Error:", 0), 0u) << what;
  EXPECT_EQ(what.find("Inline-Pw-0815"), std::string::npos) << what;
  expectNoSecretShown("Inline-Pw-0815");
}

// The whole program: a data source that does not exist ends it with a
// non-zero status after the driver's message, and no password shows.
TEST_F(StoreTest, ProgramWithMissingDataSourceExitsNonZeroWithoutPassword) {
  std::string output;
  const int status = runCommand(
      "KORVANE_CONF=/dev/null KORVANE_DEFAULTDATASOURCE=KexNoSuchSource "
      "KORVANE_DEFAULTUSER=ana KORVANE_DEFAULTPASSWORD=Env-Pw-31337 " KEX_CONNECT_PROBE
      " </dev/null 2>&1",
      &output);
  EXPECT_NE(status, 0);
  EXPECT_NE(output.find("Data source name not found"), std::string::npos) << output;
  EXPECT_NE(output.find(" Aborting."), std::string::npos) << output;
  EXPECT_EQ(output.find("Env-Pw-31337"), std::string::npos) << output;
  EXPECT_EQ(output.find("connected"), std::string::npos);
}

TEST_F(StoreTest, ProgramConnectsAndCommits) {
  if (skipped()) return;
  setupSql("CREATE TABLE t (a integer)");
  std::string output;
  // The connection string (with its password) goes through the environment,
  // never on a command line that `ps` or a shell error could show.
  ::setenv("KORVANE_DEFAULTDATASOURCE", connectionString().c_str(), 1);
  const int status = runCommand("KORVANE_CONF=/dev/null " KEX_CONNECT_PROBE
                                " 'INSERT INTO t VALUES (7)' </dev/null 2>&1",
                                &output);
  ::unsetenv("KORVANE_DEFAULTDATASOURCE");
  EXPECT_EQ(status, 0) << scrubSecrets(output);
  RawOdbc other(connectionString());
  EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM t"), "1");
}

TEST_F(StoreTest, ConnectsOnceAndEndOfRunCommits) {
  if (skipped()) return;
  setupSql("CREATE TABLE t (a integer)");
  connect();
  const int handle = defaultHandle();
  ASSERT_GT(handle, 0);
  EXPECT_TRUE(isConnected());
  EXPECT_TRUE(defaultStoreConnectTried());
  connectDefaultStore();  // a second call does nothing
  EXPECT_EQ(defaultHandle(), handle);

  int h = declare(handle, "TEST", "T1", "", 1);
  setCommandText(h, "INSERT INTO t VALUES (?)");
  bindParameter(h, 1, CType::kLong, SqlType::kNumeric, 5);
  setParameter(h, 1, std::int32_t{42});
  ASSERT_EQ(execute(h), kStatusOk);
  {
    RawOdbc other(connectionString());
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM t"), "0");  // not before EP0
  }
  Args args;
  Registry::global().call("EP0", args);
  RawOdbc other(connectionString());
  EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM t"), "1");
}

#ifdef KEX_TEST_BACKEND_POSTGRES
TEST_F(StoreTest, WrongPasswordGivesTheServerMessageWithoutIt) {
  if (skipped()) return;
  std::string cs = connectionString();
  const auto at = cs.find("Pwd=");
  ASSERT_NE(at, std::string::npos);
  cs = cs.substr(0, at) + cs.substr(cs.find(';', at) + 1);
  const std::string what = failingConnect(cs, "kex", "Wrong-Pw-1234");
  EXPECT_NE(what.find("password authentication failed"), std::string::npos) << what;
  expectNoSecretShown("Wrong-Pw-1234");
}

TEST_F(StoreTest, PostgresSessionIsAdapted) {
  if (skipped()) return;
  connect();
  Connection* c = connection(defaultHandle());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->dbms(), Dbms::kPostgres);
  int h = declare(defaultHandle(), "TEST", "T_SETTINGS", "", 0);
  setCommandText(h, "SELECT current_setting('lock_timeout'), current_setting('client_encoding')");
  bindColumn(h, 1, CType::kText, 10);
  bindColumn(h, 2, CType::kText, 10);
  ASSERT_EQ(fetchFirst(h), kStatusOk);
  std::string timeout, encoding;
  getColumn(h, 1, timeout);
  getColumn(h, 2, encoding);
  EXPECT_EQ(timeout, "1ms       ");
  EXPECT_EQ(encoding, "LATIN1    ");
}

// A user name with ';', '{', '}' and a blank at its start logs in whole:
// psqlODBC would take the braces of UID={...} as part of the name.
TEST_F(StoreTest, PostgresUserNameWithSeparatorsLogsIn) {
  if (skipped()) return;
  const std::string user = " kex;{" + pg_->name() + "}", password = "pw-" + pg_->name();
  RawOdbc admin(connectionString());
  std::string quoted_user = "\"" + user + "\"";
  ASSERT_EQ(admin.exec("CREATE ROLE " + quoted_user + " LOGIN PASSWORD '" + password + "'"), "");
  Config::global().clear();
  Config::global().set("DefaultDataSource",
                       withoutAttribute(withoutAttribute(connectionString(), "Uid"), "Pwd"));
  Config::global().set("DefaultUser", user);
  Config::global().set("DefaultPassword", password);
  std::string who;
  try {
    connectDefaultStore();
    int h = declare(defaultHandle(), "TEST", "T_USER", "", 0);
    setCommandText(h, "SELECT current_user");
    bindColumn(h, 1, CType::kText, 60);
    EXPECT_EQ(fetchFirst(h), kStatusOk);
    getColumn(h, 1, who);
  } catch (const FatalStop& stop) {
    ADD_FAILURE() << stop.what();
  }
  resetDefaultStore();
  EXPECT_EQ(admin.exec("DROP ROLE " + quoted_user), "");
  EXPECT_EQ(std::string(trimRight(who)), user);
}

// A data source asking for whole-transaction rollback and the driver's own
// server-side prepare still gets statement-level rollback and the layer's
// server plans: a duplicate key must not undo the run's earlier changes,
// which the final commit would otherwise half-commit.
TEST_F(StoreTest, PostgresKeepsEarlierChangesWhateverTheDataSourceSays) {
  if (skipped()) return;
  setupSql("CREATE TABLE t (a integer PRIMARY KEY)");
  Config::global().clear();
  Config::global().set("DefaultDataSource",
                       connectionString() + "Protocol=7.4-1;UseServerSidePrepare=1;");
  connectDefaultStore();
  int h = declare(defaultHandle(), "TEST", "T_INS", "", 1);
  setCommandText(h, "INSERT INTO t VALUES (?)");
  bindParameter(h, 1, CType::kLong, SqlType::kNumeric, 5);
  for (std::int32_t a : {1, 1, 2}) {
    setParameter(h, 1, a);
    execute(h);
  }
  endOfRun();
  RawOdbc other(connectionString());
  EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM t"), "2");
}

// A missing referenced key is status 500 with a message, and the run goes
// on; the server reads the program's texts as Latin-1.
TEST_F(StoreTest, PostgresMissingReferencedKeyAndLatin1) {
  if (skipped()) return;
  setupSql(
      "CREATE TABLE parent (k integer PRIMARY KEY, name char(10));"
      "CREATE TABLE child (k integer REFERENCES parent (k))");
  connect();
  int h = declare(defaultHandle(), "TEST", "T_CHILD", "", 1);
  setCommandText(h, "INSERT INTO child VALUES (?)");
  bindParameter(h, 1, CType::kLong, SqlType::kNumeric, 5);
  setParameter(h, 1, std::int32_t{9});
  EXPECT_EQ(execute(h), kStatusMissingKey);
  ASSERT_EQ(ui().messages().size(), 1u);
  EXPECT_EQ(ui().messages()[0].box.buttons, kex::ui::Buttons::kOkCancel);

  int p = declare(defaultHandle(), "TEST", "T_PARENT", "", 1);
  setCommandText(p, "INSERT INTO parent VALUES (1, ?)");
  bindParameter(p, 1, CType::kText, SqlType::kText, 0, 0, 10);
  setParameter(p, 1,
               std::string("\xD1"
                           "and\xFA"));  // Ñandú in Latin-1
  ASSERT_EQ(execute(p), kStatusOk);
  int q = declare(defaultHandle(), "TEST", "T_ASCII", "", 0);
  setCommandText(q, "SELECT ascii(name), length(name) FROM parent");
  bindColumn(q, 1, CType::kLong);
  bindColumn(q, 2, CType::kLong);
  ASSERT_EQ(fetchFirst(q), kStatusOk);
  std::int32_t code = 0, length = 0;
  getColumn(q, 1, code);
  getColumn(q, 2, length);
  EXPECT_EQ(code, 0xD1);  // one character, U+00D1
  EXPECT_EQ(length, 5);
}

// A row locked in the middle of a for-update scan: the fetch of the block
// that holds it repeats until the other user commits, and the scan goes on
// in order with that user's value.
TEST_F(StoreTest, PostgresLockInTheMiddleOfAForUpdateScan) {
  if (skipped()) return;
  setupSql("CREATE TABLE big AS SELECT i, 0 AS v FROM generate_series(1, 250) AS i");
  connect();
  std::promise<void> locked;
  auto ready = locked.get_future();
  std::thread other([&] {
    RawOdbc raw(connectionString(), /*autocommit=*/false);
    EXPECT_EQ(raw.exec("UPDATE big SET v = 1 WHERE i = 200"), "");
    locked.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(raw.commit(), "");
  });
  ready.wait();
  const long before = lockConflicts();
  int h = declare(defaultHandle(), "TEST", "T_SCAN_FOR_UPDATE", "", 1);
  setCommandText(h, "SELECT i, v FROM big ORDER BY i FOR UPDATE OF v");
  setFetchSize(h, 10);
  bindColumn(h, 1, CType::kLong);
  bindColumn(h, 2, CType::kLong);
  std::int32_t rows = 0, i = 0, v = 0;
  for (int st = fetchFirst(h); st != kStatusEndOfData; st = fetchNext(h)) {
    getColumn(h, 1, i);
    getColumn(h, 2, v);
    ASSERT_EQ(i, ++rows);
    EXPECT_EQ(v, i == 200 ? 1 : 0);
  }
  other.join();
  EXPECT_EQ(rows, 250);
  EXPECT_GT(lockConflicts(), before);
  EXPECT_TRUE(ui().messages().empty());
}

// A large scan goes through a server cursor in rounds, not one result held
// whole in memory; a second statement can run while it is open.
TEST_F(StoreTest, PostgresScansThroughAServerCursor) {
  if (skipped()) return;
  setupSql("CREATE TABLE big AS SELECT i FROM generate_series(1, 2500) AS i");
  connect();
  const int conn = defaultHandle();
  int scan = declare(conn, "TEST", "T_BIG", "", 0);
  setCommandText(scan, "SELECT i FROM big ORDER BY i");
  setFetchSize(scan, 10);
  bindColumn(scan, 1, CType::kLong);
  int cursors = declare(conn, "TEST", "T_CURSORS", "", 0);
  setCommandText(cursors, "SELECT COUNT(*) FROM pg_cursors");
  bindColumn(cursors, 1, CType::kLong);

  std::int32_t i = 0, open_cursors = 0;
  ASSERT_EQ(fetchFirst(scan), kStatusOk);
  ASSERT_EQ(fetchFirst(cursors), kStatusOk);
  getColumn(cursors, 1, open_cursors);
  EXPECT_GE(open_cursors, 1);
  markClosable(cursors);
  std::int32_t expected = 0;
  for (int st = kStatusOk; st != kStatusEndOfData; st = fetchNext(scan)) {
    getColumn(scan, 1, i);
    EXPECT_EQ(i, ++expected);
  }
  EXPECT_EQ(expected, 2500);
}

// Statement-level rollback on PostgreSQL (the driver's savepoint in each
// statement's round trip): a statement that fails in the middle of a scan
// through a server cursor (a missing table on its first run, a duplicate
// key on a write) is rolled back alone; the scan goes on and the changes
// before the failures are committed.
TEST_F(StoreTest, PostgresFailuresInTheMiddleOfAScanLeaveTheRestInPlace) {
  if (skipped()) return;
  setupSql(
      "CREATE TABLE big AS SELECT i FROM generate_series(1, 300) AS i;"
      "CREATE TABLE seen (i integer PRIMARY KEY)");
  connect();
  const int conn = defaultHandle();
  int scan = declare(conn, "TEST", "T_BIG", "", 0);
  setCommandText(scan, "SELECT i FROM big ORDER BY i");
  setFetchSize(scan, 10);
  bindColumn(scan, 1, CType::kLong);
  int insert = declare(conn, "TEST", "T_SEEN", "", 1);
  setCommandText(insert, "INSERT INTO seen VALUES (?)");
  bindParameter(insert, 1, CType::kLong, SqlType::kNumeric, 5);
  int missing = declare(conn, "TEST", "T_MISSING", "", 0);
  setCommandText(missing, "SELECT a FROM no_such_table WHERE a = ?");
  bindColumn(missing, 1, CType::kLong);
  bindParameter(missing, 1, CType::kLong, SqlType::kNumeric, 5);

  std::int32_t i = 0, rows = 0;
  for (int st = fetchFirst(scan); st != kStatusEndOfData; st = fetchNext(scan)) {
    getColumn(scan, 1, i);
    ++rows;
    setParameter(insert, 1, i);
    ASSERT_EQ(execute(insert), kStatusOk);
    if (i == 150) {
      EXPECT_EQ(execute(insert), kStatusDuplicate);
      setParameter(missing, 1, i);
      EXPECT_EQ(fetchFirst(missing), kStatusNotFound);
    }
  }
  EXPECT_EQ(rows, 300);
  EXPECT_EQ(ui().messages().size(), 1u);  // the missing table's box
  endOfRun();
  RawOdbc other(connectionString());
  EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM seen"), "300");
}
#else
TEST_F(StoreTest, EmbeddedDefaultIsKorvaneDbInTheWorkingFolder) {
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir_->path());
  Config::global().clear();
  // A folder without the database: it is named, and not created.
  EXPECT_THROW(connectDefaultStore(), FatalStop);
  EXPECT_FALSE(std::filesystem::exists(dir_->path() / "korvane.db"));
  resetDefaultStore();
  { std::ofstream empty(dir_->path() / "korvane.db"); }
  connectDefaultStore();
  Connection* c = connection(defaultHandle());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->dbms(), Dbms::kSqlite);
  int h = declare(defaultHandle(), "TEST", "T_CREATE", "", 0);
  setCommandText(h, "CREATE TABLE t (a integer)");
  EXPECT_EQ(execute(h), kStatusOk);
  endOfRun();
  EXPECT_TRUE(std::filesystem::exists(dir_->path() / "korvane.db"));
  resetDefaultStore();
  std::filesystem::current_path(before);
}
#endif

}  // namespace
}  // namespace kex::test
