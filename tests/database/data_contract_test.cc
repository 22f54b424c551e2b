// The statement contract, the classifier and the default data store against
// a real database: built twice, for SQLite (unit) and PostgreSQL (db).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/latin1.h"
#include "data/connection.h"
#include "data/data_access.h"
#include "data/default_store.h"
#include "database/db_fixture.h"

namespace kex::test {
namespace {

using namespace kex::data;
using namespace kex::literals;

// Everything outside the three-column primary key is nullable, so a test can insert a row with the
// key alone and read NULLs back. The CHECK on CDocuStatu gives the tests an error that is neither
// a duplicate key nor a missing table: 8 passes, 50 fails.
constexpr const char* kSchema =
    "CREATE TABLE cdocum (CDocuTip char(7) NOT NULL, CDocuNro integer NOT NULL, "
    "Nro_acreed integer NOT NULL, CDocuFchEm date, CDocuStatu smallint, "
    "CDocuCanti double precision, Cod_prod numeric(15,0), "
    "PRIMARY KEY (CDocuTip, CDocuNro, Nro_acreed), CHECK (CDocuStatu < 9))";

// The seven markers are tied by position to the bindParameter calls in insertStatement() and the
// setParameter calls in insert(); a change to the column list has to be made in all three places.
constexpr const char* kInsert =
    "INSERT INTO cdocum (CDocuTip, CDocuNro, Nro_acreed, CDocuFchEm, CDocuStatu, CDocuCanti, "
    "Cod_prod) VALUES (?, ?, ?, ?, ?, ?, ?)";

// Gives each test the cdocum table, a connected default store and its handle in conn_. insert()
// writes rows through the layer under test, while countFromOutside() looks at the result over a
// connection of its own.
class ContractTest : public DataStoreTest {
 protected:
  // The table is created before the store connects. When the base fixture reports a skip, neither
  // happens and conn_ keeps -1.
  void SetUp() override {
    DataStoreTest::SetUp();
    if (skipped()) return;
    setupSql(kSchema);
    connect();
    conn_ = defaultHandle();
  }

  // The insert statement, declared once.
  int insertStatement() {
    // isDeclared() writes the known handle into insert_ when it finds the name, so the declaration
    // and the bindings run on the first insert of a test and later ones just set new values. In
    // these tests the last argument of declare() is 1 for statements that write or read FOR
    // UPDATE, and 0 for plain reads.
    if (!isDeclared(conn_, "T_INS", insert_)) {
      insert_ = declare(conn_, "TEST", "T_INS", "", 1);
      setCommandText(insert_, kInsert);
      bindParameter(insert_, 1, CType::kText, SqlType::kText, 0, 0, 7);
      bindParameter(insert_, 2, CType::kLong, SqlType::kNumeric, 7);
      bindParameter(insert_, 3, CType::kLong, SqlType::kNumeric, 6);
      bindParameter(insert_, 4, CType::kDate, SqlType::kDate);
      bindParameter(insert_, 5, CType::kShort, SqlType::kNumeric, 3);
      bindParameter(insert_, 6, CType::kDouble, SqlType::kNumeric, 12, 3);
      // Cod_prod is numeric(15,0) but travels as a double. Fifteen digits stay below 2^53 (about
      // 9.007e15), so the default 123456789012345 is held exactly.
      bindParameter(insert_, 7, CType::kDouble, SqlType::kNumeric, 15);
    }
    return insert_;
  }

  // Returns the status of execute() unchecked, so that callers can expect a duplicate as well as
  // success. The defaults satisfy the CHECK constraint.
  int insert(std::string_view tip, std::int32_t nro, Date emitted, std::int16_t status = 0,
             double quantity = 1.5, double product = 123456789012345.0) {
    const int h = insertStatement();
    setParameter(h, 1, tip, 7);
    setParameter(h, 2, nro);
    // The third key column is derived from nro (1 gives 100001), so two calls collide exactly when
    // tip and nro are both the same.
    setParameter(h, 3, std::int32_t{100000 + nro});
    setParameter(h, 4, emitted);
    setParameter(h, 5, status);
    setParameter(h, 6, quantity);
    setParameter(h, 7, product);
    return execute(h);
  }

  // A separate connection sees committed rows only, so the count tells whether the run's work was
  // really committed. A missing result becomes "?", which matches no expected number.
  std::string countFromOutside() {
    RawOdbc other(connectionString());
    return other.scalar("SELECT COUNT(*) FROM cdocum").value_or("?");
  }

  int conn_ = -1;
  int insert_ = -1;
};

// Each row's values are computed from its number, so the reading loop can recompute what it
// expects: row 4 is "REMITO", status 4 % 3 - 1 = 0, quantity 5.0. A row lost, repeated or shifted
// between blocks shows up at once.
TEST_F(ContractTest, TypedColumnsInBlocksOfTenUntilEndOfData) {
  const Date first = Date::fromCivil(2025, 7, 1);
  for (int i = 1; i <= 25; ++i) {
    // Row 3 carries the empty date, to show that it passes the >= comparison below and comes back
    // empty.
    const Date emitted = i == 3 ? Date() : first.addDays(i);
    ASSERT_EQ(insert(i % 2 ? "FC" : "REMITO", i, emitted, static_cast<std::int16_t>(i % 3 - 1),
                     i * 1.25, 123456789012345.0 - i),
              kStatusOk);
  }

  int h = -1;
  ASSERT_FALSE(isDeclared(conn_, "T_SCAN", h));
  h = declare(conn_, "TEST", "T_SCAN", "", 0);
  setCommandText(h,
                 "SELECT CDocuTip, CDocuFchEm, CDocuNro, Nro_acreed, CDocuStatu, CDocuCanti, "
                 "Cod_prod FROM cdocum WHERE CDocuFchEm >= ? ORDER BY CDocuNro ");
  // With 25 rows, blocks of ten give two full blocks and one of five, so the loop crosses a block
  // boundary after rows 10 and 20 and ends inside a partial block.
  setFetchSize(h, 10);
  bindColumn(h, 1, CType::kText, 7);
  bindColumn(h, 2, CType::kDate);
  bindColumn(h, 3, CType::kLong);
  bindColumn(h, 4, CType::kLong);
  bindColumn(h, 5, CType::kShort);
  bindColumn(h, 6, CType::kDouble);
  bindColumn(h, 7, CType::kDouble);
  bindParameter(h, 1, CType::kDate, SqlType::kDate);
  int again = -1;
  ASSERT_TRUE(isDeclared(conn_, "T_SCAN", again));
  EXPECT_EQ(again, h);

  std::string tip;
  Date emitted;
  std::int32_t nro = 0, supplier = 0;
  std::int16_t status = 0;
  double quantity = 0, product = 0;
  // Copies the current row out of the statement's buffers. The column numbers and target types
  // have to follow the bindColumn calls above.
  auto read = [&] {
    getColumn(h, 1, tip);
    getColumn(h, 2, emitted);
    getColumn(h, 3, nro);
    getColumn(h, 4, supplier);
    getColumn(h, 5, status);
    getColumn(h, 6, quantity);
    getColumn(h, 7, product);
  };

  setParameter(h, 1, Date());  // "0001-01-01": every row
  int rows = 0;
  for (int st = fetchFirst(h); st != kStatusEndOfData; st = fetchNext(h)) {
    ASSERT_EQ(st, kStatusOk);
    read();
    ++rows;
    SCOPED_TRACE(rows);
    EXPECT_EQ(nro, rows);
    // CDocuTip is char(7), so texts come back padded with blanks: "FC" with five, "REMITO" with
    // one.
    EXPECT_EQ(tip, rows % 2 ? "FC     " : "REMITO ");
    EXPECT_EQ(supplier, 100000 + rows);
    EXPECT_EQ(status, rows % 3 - 1);
    EXPECT_DOUBLE_EQ(quantity, rows * 1.25);
    EXPECT_DOUBLE_EQ(product, 123456789012345.0 - rows);
    EXPECT_EQ(emitted, rows == 3 ? Date() : first.addDays(rows));
  }
  EXPECT_EQ(rows, 25);
  // After end of data the buffers keep the last row.
  read();
  EXPECT_EQ(nro, 25);
  // Asking again after the end is allowed and gives the same status.
  EXPECT_EQ(fetchNext(h), kStatusEndOfData);

  // Fetch first re-opens with the parameter as it now stands.
  setParameter(h, 1, first.addDays(20));
  // Row i is dated first + i days, so the bound 2025-07-21 makes row 20 the first match. Row 3,
  // with its year-one date, no longer qualifies.
  ASSERT_EQ(fetchFirst(h), kStatusOk);
  read();
  EXPECT_EQ(nro, 20);
  EXPECT_EQ(markClosable(h), kStatusOk);
  // A negative handle is accepted: the call returns 0 and raises no message, as the next line
  // checks.
  EXPECT_EQ(markClosable(-1), 0);
  EXPECT_TRUE(ui().messages().empty());

  // The rows have to be committed here, or the outside connection would not count them.
  endOfRun();
  EXPECT_EQ(countFromOutside(), "25");
}

TEST_F(ContractTest, EmptyDateIsStoredAsYearOneAndNullReadsEmpty) {
  ASSERT_EQ(insert("FC", 1, Date()), kStatusOk);
  endOfRun();
  RawOdbc other(connectionString());
  // Only the first ten characters are compared, the date part, so a time after it would not
  // matter.
  EXPECT_EQ(other.scalar("SELECT CDocuFchEm FROM cdocum").value_or("?").substr(0, 10),
            "0001-01-01");
  // Names the key columns alone, which leaves the date and the quantity NULL. The statement
  // declared next uses conn_ after endOfRun(), so ending the run must leave the handle usable.
  setupSql("INSERT INTO cdocum (CDocuTip, CDocuNro, Nro_acreed) VALUES ('NC', 2, 2)");

  int h = declare(conn_, "TEST", "T_NULL", "", 0);
  setCommandText(h, "SELECT CDocuFchEm, CDocuCanti, CDocuTip FROM cdocum ORDER BY CDocuNro");
  bindColumn(h, 1, CType::kDate);
  bindColumn(h, 2, CType::kDouble);
  bindColumn(h, 3, CType::kText, 7);
  // Starts from a real date, so a getColumn() that left its target untouched would fail the check.
  // The second row repeats this with a fresh date and a quantity of 7, which NULL must turn into
  // 0.
  Date d = Date::fromCivil(2000, 1, 1);
  ASSERT_EQ(fetchFirst(h), kStatusOk);
  getColumn(h, 1, d);
  EXPECT_TRUE(d.empty());
  ASSERT_EQ(fetchNext(h), kStatusOk);
  d = Date::fromCivil(2000, 1, 1);
  double quantity = 7;
  getColumn(h, 1, d);
  getColumn(h, 2, quantity);
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(quantity, 0);
  EXPECT_EQ(fetchNext(h), kStatusEndOfData);
}

TEST_F(ContractTest, Latin1TextsCrossUnchanged) {
  std::string tip;
  tip = "ÑANDÚ"_l1;
  // One byte per character in Latin-1. In UTF-8 the two accented letters would take two bytes
  // each, making seven.
  ASSERT_EQ(tip.size(), 5u);
  ASSERT_EQ(insert(tip, 1, Date::fromCivil(2025, 7, 1)), kStatusOk);
  int h = declare(conn_, "TEST", "T_L1", "", 0);
  setCommandText(h, "SELECT CDocuTip FROM cdocum WHERE CDocuTip = ?");
  bindColumn(h, 1, CType::kText, 7);
  bindParameter(h, 1, CType::kText, SqlType::kText, 0, 0, 7);
  // The row was inserted without padding and is looked up with it; both forms have to match the
  // same char(7) value.
  setParameter(h, 1, padRight(tip, 7));  // as a fixed-width buffer holds it
  std::string got;
  ASSERT_EQ(fetchFirst(h), kStatusOk);
  getColumn(h, 1, got);
  EXPECT_EQ(got, padRight(tip, 7));
}

// An all-blank text goes without its blanks, as nothing: the empty text is
// stored and found again, and read back blank-padded (the sanitizer build
// checks that no empty copy reads through a null pointer).
TEST_F(ContractTest, AnAllBlankTextParameterIsTheEmptyText) {
  // The key number is the length plus one, so the three blanks become rows 8, 1 and 2 and do not
  // collide although they store the same text.
  for (const std::string_view blank : {"       ", "", " "})
    ASSERT_EQ(insert(blank, 1 + static_cast<std::int32_t>(blank.size()), Date()), kStatusOk);
  int h = declare(conn_, "TEST", "T_BLANK", "", 0);
  setCommandText(h, "SELECT CDocuTip, CDocuNro FROM cdocum WHERE CDocuTip = ? ORDER BY CDocuNro");
  std::string tip = "x";
  std::int32_t nro = 0;
  // Refers to tip and nro rather than holding copies: getColumns() fills these variables, so they
  // must live as long as columns is used.
  const Targets columns{{tip, 7}, nro};
  bindColumns(h, columns);
  bindParameter(h, 1, CType::kText, SqlType::kText, 0, 0, 7);
  setParameter(h, 1, "       ");
  std::vector<std::int32_t> found;
  // Stops on any status other than kStatusOk, so an error also ends the loop and then shows as a
  // short list in found.
  for (int st = fetchFirst(h); st == kStatusOk; st = fetchNext(h)) {
    ASSERT_EQ(getColumns(h, columns), kRcOk);
    EXPECT_EQ(tip, "       ");
    found.push_back(nro);
  }
  EXPECT_EQ(found, (std::vector<std::int32_t>{1, 2, 8}));
  // Past the end the variables keep the last row's values.
  EXPECT_EQ(getColumns(h, columns), kRcNoData);
  EXPECT_EQ(nro, 8);
}

// On PostgreSQL the driver writes parameter values into the statement as
// quoted literals (simple queries): quotes, backslashes, markers and
// statement separators in a value stay data.
TEST_F(ContractTest, ParameterValuesStayData) {
  setupSql("CREATE TABLE notes (k integer PRIMARY KEY, t varchar(60))");
  // The index of a value is its key k, which lets the lookup below tell exactly which value came
  // back.
  const std::vector<std::string> values = {"O'Brien",
                                           "a\\'; DROP TABLE notes; --",
                                           "? and ?",
                                           "$1::int4",
                                           "\\",
                                           "'' OR ''1''=''1",
                                           "$$ $x$ /* -- */"};
  int put = declare(conn_, "TEST", "T_PUT", "", 1);
  setCommandText(put, "INSERT INTO notes (k, t) VALUES (?, ?)");
  bindParameter(put, 1, CType::kLong, SqlType::kNumeric, 5);
  bindParameter(put, 2, CType::kText, SqlType::kText, 0, 0, 60);
  int find = declare(conn_, "TEST", "T_FIND", "", 0);
  setCommandText(find, "SELECT k FROM notes WHERE t = ?");
  bindColumn(find, 1, CType::kLong);
  bindParameter(find, 1, CType::kText, SqlType::kText, 0, 0, 60);
  for (std::size_t i = 0; i < values.size(); ++i) {
    setParameter(put, 1, static_cast<std::int32_t>(i));
    setParameter(put, 2, values[i]);
    ASSERT_EQ(execute(put), kStatusOk) << values[i];
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    setParameter(find, 1, values[i]);
    std::int32_t k = -1;
    // fetchFirst() re-opens the statement with the new value on each pass. The right k, followed
    // directly by end of data, shows that the value matched its own row and no other.
    ASSERT_EQ(fetchFirst(find), kStatusOk) << values[i];
    getColumn(find, 1, k);
    EXPECT_EQ(k, static_cast<std::int32_t>(i)) << values[i];
    EXPECT_EQ(fetchNext(find), kStatusEndOfData) << values[i];
  }
  endOfRun();
  RawOdbc other(connectionString());
  EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM notes"), std::to_string(values.size()));
}

TEST_F(ContractTest, DuplicateKeyAndMissingTableLeaveTheTransactionUsable) {
  ASSERT_EQ(insert("FC", 1, Date::fromCivil(2025, 7, 1)), kStatusOk);
  // Same tip and nro, hence the same key ("FC", 1, 100001); the different date does not matter. A
  // duplicate is reported by status alone, without a message.
  EXPECT_EQ(insert("FC", 1, Date::fromCivil(2025, 7, 2)), kStatusDuplicate);
  EXPECT_TRUE(ui().messages().empty());

  int h = declare(conn_, "TEST", "T_MISSING", "", 0);
  setCommandText(h, "SELECT Des_prod FROM PRODUC WHERE Cod_prod = ? ");
  bindColumn(h, 1, CType::kText, 40);
  bindParameter(h, 1, CType::kDouble, SqlType::kNumeric, 15);
  setParameter(h, 1, 5.0);
  // A missing table reads as "not found" after one message with OK and Cancel, and the run
  // continues. PostgreSQL refuses further statements in a transaction after an error until a
  // rollback, at least to a savepoint, so the later insert and the final count of 2 show that the
  // layer recovers without losing the first row.
  EXPECT_EQ(fetchFirst(h), kStatusNotFound);
  ASSERT_EQ(ui().messages().size(), 1u);
  const auto& box = ui().messages()[0].box;
  EXPECT_EQ(box.buttons, kex::ui::Buttons::kOkCancel);
  EXPECT_EQ(box.text.rfind("Error:", 0), 0u) << box.text;
  EXPECT_NE(box.text.find(". The text for the message is: \""), std::string::npos);
  // Compared in lower case because PostgreSQL folds unquoted names, so PRODUC may be reported as
  // produc.
  EXPECT_NE(lower(box.text).find("produc"), std::string::npos) << box.text;

  // The earlier insert is still there, and the run goes on.
  ASSERT_EQ(insert("FC", 2, Date::fromCivil(2025, 7, 3)), kStatusOk);
  EXPECT_TRUE(isConnected());
  endOfRun();
  EXPECT_EQ(countFromOutside(), "2");
}

// An error outside the known classes shows one message, throws FatalStop with the same text and a
// nonzero exit status, and drops the connection. The valid first insert must vanish with it, hence
// the count of 0.
TEST_F(ContractTest, UnclassifiedErrorStopsWithoutCommit) {
  ASSERT_EQ(insert("FC", 1, Date::fromCivil(2025, 7, 1)), kStatusOk);
  std::string what;
  try {
    insert("FC", 2, Date::fromCivil(2025, 7, 1), 50);  // breaks the CHECK constraint
    FAIL() << "no fatal stop";
  } catch (const FatalStop& stop) {
    what = stop.what();
    EXPECT_NE(stop.exitStatus(), 0);
  }
  ASSERT_EQ(ui().messages().size(), 1u);
  const auto& box = ui().messages()[0].box;
  EXPECT_EQ(box.text, what);
  EXPECT_EQ(box.text.rfind("Error:", 0), 0u) << box.text;
  // The closing quote, a blank and "Aborting." make eleven characters.
  EXPECT_EQ(box.text.substr(box.text.size() - 11), "\" Aborting.");
  EXPECT_NE(box.text.find(". The text for the message is: \""), std::string::npos);
  EXPECT_EQ(box.icon, kex::ui::Icon::kExclamation);
  EXPECT_EQ(box.buttons, kex::ui::Buttons::kOk);
  EXPECT_EQ(box.title, "Korvane");
  EXPECT_FALSE(isConnected());
  EXPECT_LT(defaultHandle(), 0);
  EXPECT_EQ(countFromOutside(), "0");
}

// SQLite has no FOR UPDATE clause, so there the statement can run only if the data layer adapts
// it. The same source text has to work on both databases.
TEST_F(ContractTest, ForUpdateReadAndUpdateRunOnEverySystem) {
  ASSERT_EQ(insert("FC", 1, Date()), kStatusOk);
  int read = declare(conn_, "TEST", "T_FOR_UPDATE", "", 1);
  setCommandText(read,
                 "SELECT CDocuTip, CDocuFchEm FROM cdocum WHERE CDocuTip = ? AND CDocuNro = ?  "
                 "FOR UPDATE OF CDocuFchEm");
  bindColumn(read, 1, CType::kText, 7);
  bindColumn(read, 2, CType::kDate);
  bindParameter(read, 1, CType::kText, SqlType::kText, 0, 0, 7);
  bindParameter(read, 2, CType::kLong, SqlType::kNumeric, 7);
  setParameter(read, 1, "FC     ");
  setParameter(read, 2, std::int32_t{1});
  ASSERT_EQ(fetchFirst(read), kStatusOk);
  Date d = Date::fromCivil(1999, 1, 1);
  getColumn(read, 2, d);
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(close(read), 0);

  int update = declare(conn_, "TEST", "T_UPDATE", "", 1);
  // The new date is the first marker here, so the key values move to positions 2 and 3, unlike in
  // the read above.
  setCommandText(update, "UPDATE cdocum SET CDocuFchEm=?  WHERE CDocuTip = ? AND CDocuNro = ?");
  bindParameter(update, 1, CType::kDate, SqlType::kDate);
  bindParameter(update, 2, CType::kText, SqlType::kText, 0, 0, 7);
  bindParameter(update, 3, CType::kLong, SqlType::kNumeric, 7);
  setParameter(update, 1, Date::fromCivil(2025, 7, 9));
  setParameter(update, 2, "FC     ");
  setParameter(update, 3, std::int32_t{1});
  EXPECT_EQ(execute(update), kStatusOk);
  EXPECT_EQ(markClosable(update), kStatusOk);
  endOfRun();
  RawOdbc other(connectionString());
  EXPECT_EQ(other.scalar("SELECT CDocuFchEm FROM cdocum").value_or("?").substr(0, 10),
            "2025-07-09");
}

// The other user holds a lock for a while; the run's call repeats without a
// message until it is released, then gets its row.
TEST_F(ContractTest, LockConflictRepeatsUntilTheOtherConnectionCommits) {
  setupSql(
      "INSERT INTO cdocum (CDocuTip, CDocuNro, Nro_acreed, CDocuStatu) VALUES ('FC', 1, 1, 0);"
      "INSERT INTO cdocum (CDocuTip, CDocuNro, Nro_acreed, CDocuStatu) VALUES ('FC', 2, 2, 0)");
  const bool sqlite = backend() == Backend::kSqlite;
  // Returns only once the other connection holds its lock, so the run's next call is sure to meet
  // it. The thread keeps the lock for 400 ms and then commits. The caller must join it before
  // assigning another thread to the same variable or leaving the test, since std::thread
  // terminates the program otherwise.
  auto holdLock = [&](const std::string& sql) {
    std::promise<void> locked;
    auto ready = locked.get_future();
    std::thread other([&, sql] {
      // On SQLite autocommit stays on so that the explicit BEGIN IMMEDIATE opens the transaction
      // and takes the write lock at once. On PostgreSQL it is off, so the row lock taken by sql
      // lasts until raw.commit().
      RawOdbc raw(connectionString(), /*autocommit=*/sqlite);
      if (sqlite) {
        EXPECT_EQ(raw.exec("BEGIN IMMEDIATE"), "");
      }
      EXPECT_EQ(raw.exec(sql), "");
      locked.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      EXPECT_EQ(sqlite ? raw.exec("COMMIT") : raw.commit(), "");
    });
    ready.wait();
    return other;
  };

  int read = declare(conn_, "TEST", "T_LOCKED_READ", "", 1);
  setCommandText(read,
                 "SELECT CDocuStatu FROM cdocum WHERE CDocuNro = ?  FOR UPDATE OF CDocuStatu");
  bindColumn(read, 1, CType::kShort);
  bindParameter(read, 1, CType::kLong, SqlType::kNumeric, 7);
  setParameter(read, 1, std::int32_t{1});

  std::thread other = holdLock("UPDATE cdocum SET CDocuStatu = 5 WHERE CDocuNro = 1");
  // Taken while the lock is already held and before the read, so any increase comes from the run's
  // own repeats.
  const long before = lockConflicts();
  EXPECT_EQ(fetchFirst(read), kStatusOk);
  other.join();
  EXPECT_GT(lockConflicts(), before);
  // Differs from both the seeded 0 and the other user's 5, so a stale read and an unfilled target
  // can be told apart.
  std::int16_t status = -9;
  getColumn(read, 1, status);
  EXPECT_EQ(status, 5);  // the committed value of the other user
  close(read);
  // A change of the run made before the next conflict must survive it.
  {
    int change = declare(conn_, "TEST", "T_CHANGE", "", 1);
    setCommandText(change, "UPDATE cdocum SET CDocuStatu = 6 WHERE CDocuNro = 1");
    ASSERT_EQ(execute(change), kStatusOk);
  }

  if (!sqlite) {  // SQLite: the run holds the database's write lock by now
    int update = declare(conn_, "TEST", "T_LOCKED_UPDATE", "", 1);
    setCommandText(update, "UPDATE cdocum SET CDocuStatu=?  WHERE CDocuNro = ?");
    bindParameter(update, 1, CType::kShort, SqlType::kNumeric, 3);
    bindParameter(update, 2, CType::kLong, SqlType::kNumeric, 7);
    setParameter(update, 1, std::int16_t{7});
    setParameter(update, 2, std::int32_t{2});
    // Locks row 2 without changing it, so the 7 found at the end can only come from the run's own
    // update.
    other = holdLock("SELECT CDocuStatu FROM cdocum WHERE CDocuNro = 2 FOR UPDATE");
    const long between = lockConflicts();
    EXPECT_EQ(execute(update), kStatusOk);
    other.join();
    EXPECT_GT(lockConflicts(), between);
  }
  EXPECT_TRUE(ui().messages().empty());
  endOfRun();
  RawOdbc check(connectionString());
  // The 6 was written before the second conflict; finding it here shows that repeating the blocked
  // update did not roll back the run's earlier work.
  EXPECT_EQ(check.scalar("SELECT CDocuStatu FROM cdocum WHERE CDocuNro = 1").value_or("?"), "6");
  if (!sqlite) {
    EXPECT_EQ(check.scalar("SELECT CDocuStatu FROM cdocum WHERE CDocuNro = 2").value_or("?"), "7");
  }
}

}  // namespace
}  // namespace kex::test
