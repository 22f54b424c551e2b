// The parts of the data-access layer that need no database: dialect
// adaption, error maps, message texts, date texts, secrets.
#include <gtest/gtest.h>

#include "base/error.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/data_access.h"
#include "data/default_store.h"
#include "data/server_plan.h"
#include "support/scripted_ui.h"

namespace kex::data {
namespace {

// Each row gives adaptSql one statement and the exact text expected back, so a change in blanks
// alone fails a row. Informix takes the texts as they stand. The other two systems get a rewrite
// only where the whole form is recognised: the words FOR UPDATE inside a quoted value must
// survive, which a plain text search would not ensure.
TEST(Dialect, AdaptsOnlyWhatTheSystemCannotTake) {
  // The two blanks before FOR UPDATE matter: PostgreSQL's expected text has one there and SQLite's
  // has none at its end, so the blanks in front belong to the clause being replaced. The column
  // list goes too, since PostgreSQL's OF takes table names, not columns.
  const std::string for_update =
      "SELECT CDocuTip FROM CDOCUL WHERE CDocuNroLi = ?  FOR UPDATE OF CLogFecha";
  struct Case {
    Dbms dbms;
    std::string in;
    std::string out;
  } cases[] = {
      {Dbms::kInformix, for_update, for_update},
      {Dbms::kInformix, "SET LOCK MODE TO NOT WAIT", "SET LOCK MODE TO NOT WAIT"},
      {Dbms::kPostgres, for_update, "SELECT CDocuTip FROM CDOCUL WHERE CDocuNroLi = ? FOR UPDATE"},
      {Dbms::kPostgres, "SET LOCK MODE TO NOT WAIT", "SET lock_timeout = '1ms'"},
      {Dbms::kPostgres, "select a from t for update of a, b", "select a from t FOR UPDATE"},
      {Dbms::kSqlite, for_update, "SELECT CDocuTip FROM CDOCUL WHERE CDocuNroLi = ?"},
      {Dbms::kSqlite, "SET LOCK MODE TO NOT WAIT", ""},
      {Dbms::kSqlite, "SELECT a FROM t FOR UPDATE", "SELECT a FROM t"},
      // Texts without those forms go as written, blanks included.
      {Dbms::kPostgres, "SELECT Des_prod FROM PRODUC WHERE Cod_prod = ? ",
       "SELECT Des_prod FROM PRODUC WHERE Cod_prod = ? "},
      {Dbms::kSqlite, "UPDATE t SET upd = 1  WHERE x = 'FOR UPDATE'",
       "UPDATE t SET upd = 1  WHERE x = 'FOR UPDATE'"},
      // SQLite: a write with parameters goes as a query, which the ODBC
      // driver keeps compiled; one without (or with a '?' only inside a
      // quoted text) as written, since the driver would step a query only
      // at its first fetch.
      {Dbms::kSqlite, "UPDATE t SET a = ? WHERE k = ?",
       "WITH kex_kept AS (SELECT 1) UPDATE t SET a = ? WHERE k = ?"},
      {Dbms::kSqlite, " insert into t values (?)",
       "WITH kex_kept AS (SELECT 1)  insert into t values (?)"},
      {Dbms::kSqlite, "DELETE FROM t WHERE x = '?' AND y = \"?\"",
       "DELETE FROM t WHERE x = '?' AND y = \"?\""},
      {Dbms::kSqlite, "SELECT a FROM t WHERE k = ?", "SELECT a FROM t WHERE k = ?"},
      {Dbms::kPostgres, "UPDATE t SET a = ? WHERE k = ?", "UPDATE t SET a = ? WHERE k = ?"},
  };
  for (const auto& c : cases) EXPECT_EQ(adaptSql(c.dbms, c.in), c.out) << c.in;
}

// PostgreSQL: a statement planned once on the server and run by name.
TEST(ServerPlan, MarkersBecomeNumberedParametersWithTheirCasts) {
  // The casts hold one entry for each marker, in marker order, with an empty entry for a marker
  // that needs none: {"", "::date"} turns the first ? into $1 and the second into $2::date. A
  // final semicolon is dropped but the blanks around it stay, so " ;  " ends the prepared text as
  // three blanks.
  struct Case {
    std::string sql;
    std::vector<std::string> casts;
    std::string prepare;  // empty: the statement runs as written
    std::string execute;
  } cases[] = {
      {"SELECT a FROM t WHERE k = ? AND d = ?",
       {"", "::date"},
       "PREPARE p AS SELECT a FROM t WHERE k = $1 AND d = $2::date",
       "EXECUTE p(?, ?)"},
      // Markers inside quoted texts, quoted names, comments (which nest)
      // and dollar-quoted texts are text.
      {"SELECT '?''?', \"a?\", E'\\'?', $x$ ? $x$ FROM t -- ?\n WHERE k = ? /* ? /* ? */ ? */",
       {"::int4"},
       "PREPARE p AS SELECT '?''?', \"a?\", E'\\'?', $x$ ? $x$ FROM t -- ?\n WHERE k = $1::int4 "
       "/* ? /* ? */ ? */",
       "EXECUTE p(?)"},
      {"WITH s AS (SELECT ? AS v) UPDATE t SET a = (SELECT v FROM s) ;  ",
       {"::numeric"},
       "PREPARE p AS WITH s AS (SELECT $1::numeric AS v) UPDATE t SET a = (SELECT v FROM s)   ",
       "EXECUTE p(?)"},
      {"SELECT 1 FROM t", {}, "", ""},
      {"UPDATE t SET a = ?; DELETE FROM t", {""}, "", ""},
      {"CREATE TABLE x AS SELECT ?", {""}, "", ""},
      {"SELECT ? INTO t2", {""}, "", ""},
      {"SELECT 'open WHERE k = ?", {""}, "", ""},
      {"SELECT $1, ?", {""}, "", ""},
      {"SELECT a FROM t /* open ? ", {""}, "", ""},
  };
  // The rows without a plan are the ones that cannot be prepared reliably under a name: no marker
  // at all, two statements in one text, CREATE TABLE AS or SELECT INTO, a quote or comment left
  // open, and a text that already holds $1, which would clash with the numbering.
  for (const auto& c : cases) {
    const auto plan = serverPlan(c.sql, "p", c.casts);
    // These rows have no plan to look into, so the loop must move on before the comparisons below
    // read through it.
    if (c.prepare.empty()) {
      EXPECT_FALSE(plan) << c.sql;
      continue;
    }
    // This has to be the fatal form of the check, because the next two lines dereference the plan.
    ASSERT_TRUE(plan) << c.sql;
    EXPECT_EQ(plan->prepare, c.prepare);
    EXPECT_EQ(plan->execute, c.execute);
  }
}

// What decides the status differs by system. Informix goes by the native number, since S1000 alone
// appears with 1, 103 and 105. PostgreSQL's errors all carry native code 1 here, so the SQLSTATE
// decides. SQLite reports HY000 for every failure, and even its number is not enough: code 19
// becomes 1, 500 or 999 depending on which constraint the message names. Code 517 is an extended
// form of 5 (517 = 2 * 256 + 5) and must also count as a lock.
TEST(ErrorMap, EverySystemGivesTheSameStatuses) {
  struct Case {
    Dbms dbms;
    long native;
    const char* state;
    const char* message;
    int status;
  } cases[] = {
      {Dbms::kInformix, 100, "02000", "", 101},
      {Dbms::kInformix, -239, "23000", "", 1},
      {Dbms::kInformix, -268, "23000", "", 1},
      {Dbms::kInformix, -346, "S1000", "", 1},
      {Dbms::kInformix, -243, "S1000", "", 103},
      {Dbms::kInformix, -244, "S1000", "", 103},
      {Dbms::kInformix, -245, "S1000", "", 103},
      {Dbms::kInformix, -246, "S1000", "", 103},
      {Dbms::kInformix, -206, "42S02", "", 105},
      {Dbms::kInformix, -319, "S1000", "", 105},
      {Dbms::kInformix, -623, "S1000", "", 105},
      {Dbms::kInformix, -691, "23000", "", 500},
      {Dbms::kInformix, -201, "42000", "", 999},
      {Dbms::kInformix, -10000, "HY000", "", 999},
      {Dbms::kPostgres, 100, "02000", "", 101},
      {Dbms::kPostgres, 1, "23505", "duplicate key", 1},
      {Dbms::kPostgres, 1, "55P03", "lock timeout", 103},
      {Dbms::kPostgres, 1, "42P01", "relation does not exist", 105},
      {Dbms::kPostgres, 1, "23503", "foreign key", 500},
      {Dbms::kPostgres, 1, "22012", "division by zero", 999},
      {Dbms::kPostgres, 1, "23514", "check constraint", 999},
      {Dbms::kSqlite, 100, "02000", "", 101},
      {Dbms::kSqlite, 19, "HY000", "UNIQUE constraint failed: t.a (19)", 1},
      {Dbms::kSqlite, 19, "HY000", "FOREIGN KEY constraint failed (19)", 500},
      {Dbms::kSqlite, 19, "HY000", "CHECK constraint failed: t (19)", 999},
      {Dbms::kSqlite, 5, "HY000", "database is locked (5)", 103},
      {Dbms::kSqlite, 517, "HY000", "database is locked (517)", 103},
      {Dbms::kSqlite, 1, "HY000", "no such table: nosuch (1)", 105},
      {Dbms::kSqlite, 1, "HY000", "near \"x\": syntax error (1)", 999},
      {Dbms::kOther, 0, "IM002", "Data source name not found", 999},
  };
  // Many rows share a state or a number, so a failure prints the system, the number and the state
  // together to identify its row.
  for (const auto& c : cases)
    EXPECT_EQ(statusOfError(c.dbms, c.native, c.state, c.message), c.status)
        << dbmsLabel(c.dbms) << " " << c.native << " " << c.state;
}

// A name that is known but not supported gives kOther, while a blank one gives no value at all, so
// callers can tell an unfamiliar system from one that did not name itself.
TEST(ErrorMap, DbmsNames) {
  EXPECT_EQ(dbmsFromName("Informix Dynamic Server"), Dbms::kInformix);
  EXPECT_EQ(dbmsFromName("PostgreSQL"), Dbms::kPostgres);
  EXPECT_EQ(dbmsFromName("SQLite"), Dbms::kSqlite);
  EXPECT_EQ(dbmsFromName("Other SQL"), Dbms::kOther);
  EXPECT_EQ(dbmsFromName("  "), std::nullopt);
}

// The number is set right-aligned in five columns: 1 gets four blanks in front and -239 gets one.
// A longer number such as -10000 is written in full rather than cut. Trailing blanks of the
// message are dropped, and quotes inside it are not escaped.
TEST(Messages, ErrorTextLayout) {
  EXPECT_EQ(errorMessage(-239, "Could not insert new row   "),
            "Error: -239. The text for the message is: \"Could not insert new row\"");
  EXPECT_EQ(errorMessage(1, "x"), "Error:    1. The text for the message is: \"x\"");
  EXPECT_EQ(errorMessage(-10000, "m SQLState:HY000"),
            "Error:-10000. The text for the message is: \"m SQLState:HY000\"");
  // A driver's text on one line, and its SQLSTATE beside the number.
  EXPECT_EQ(errorMessage(101, "FATAL:  password authentication failed for user \"kex\"\n", "08001"),
            "Error:  101 (SQLSTATE 08001). The text for the message is: \"FATAL: password "
            "authentication failed for user \"kex\"\"");
  EXPECT_EQ(errorMessage(7, "\r\n  ERROR: no such\ttable\r\n\tat line 2 \n", "42P01"),
            "Error:    7 (SQLSTATE 42P01). The text for the message is: \"ERROR: no such table at "
            "line 2\"");
}

// Gives each test a fresh scripted UI, so the message counts start from zero and can be compared
// with exact numbers.
class ClassifierStops : public ::testing::Test {
 protected:
  void SetUp() override {
    auto scripted = std::make_unique<ui::ScriptedUi>();
    // The plain pointer has to be taken before the move, which leaves the unique_ptr empty. It
    // owns nothing and is good only while the installed UI lives.
    ui_ = scripted.get();
    ui::install(std::move(scripted));
  }
  // Runs even when an ASSERT_ leaves the test body early, so the reset does not depend on a test
  // reaching its last line.
  void TearDown() override { resetDefaultStore(); }
  // Returns a marker text when classify does not stop, so a missing stop shows up as an ordinary
  // mismatch in the caller's comparison. Exceptions of other types pass through and fail the test.
  std::string stopText(int rc, int conn) {
    try {
      classify(rc, conn);
    } catch (const FatalStop& stop) {
      return stop.what();
    }
    return "(no stop)";
  }
  ui::ScriptedUi* ui_ = nullptr;
};

// The handle is printed right-aligned in ten columns, so -1 and 77 each get eight blanks in front.
// A positive number that no connection was added under is refused just like a negative one. The
// box count is checked before the second call, so it covers the first stop alone.
TEST_F(ClassifierStops, InvalidConnectionHandle) {
  EXPECT_EQ(stopText(-1, -1), "Invalid connection handle. (        -1) Aborting.");
  ASSERT_EQ(ui_->messages().size(), 1u);
  EXPECT_EQ(ui_->messages()[0].box.icon, ui::Icon::kExclamation);
  EXPECT_EQ(ui_->messages()[0].box.title, "Korvane");
  EXPECT_EQ(stopText(-1, 77), "Invalid connection handle. (        77) Aborting.");
}

TEST_F(ClassifierStops, ErrorWithoutInformation) {
  const int conn = addConnection();  // never connected: no error recorded
  EXPECT_EQ(stopText(-1, conn),
            "An error has ocurred. There is no information to display.(         0        -1) "
            "Aborting.");
  EXPECT_FALSE(isConnected());
}

// The connection has no error recorded, the same state that stops the run in the test above when
// the return code is -1. With return code 0 classify must therefore finish without consulting the
// record.
TEST_F(ClassifierStops, SuccessNeedsNoLookup) {
  const int conn = addConnection();
  EXPECT_EQ(classify(0, conn), 0);
  EXPECT_EQ(repeatFlag(), Repeat::kDone);
  EXPECT_TRUE(ui_->messages().empty());
}

// The end of data passes silently with the driver's record as the last
// error; an error recorded after it is read as itself, and a no-data
// return code over another error's record goes by that record.
TEST_F(ClassifierStops, EndOfDataPassesWithItsRecordAndAFailureAfterItIsItsOwn) {
  const int conn = addConnection();
  Connection& c = *connection(conn);
  c.recordError("Base table not found", "42S02", 0);
  // The no-data record must replace the older table error. If that error stayed first, the
  // classify call below would report a missing table at an ordinary end of data.
  c.recordNoData();
  EXPECT_EQ(c.firstError().state, "02000");
  EXPECT_EQ(classify(kRcNoData, conn), kStatusEndOfData);
  EXPECT_EQ(repeatFlag(), Repeat::kDone);
  // The error number is the record's own 100, not the status that classify returned.
  EXPECT_EQ(errorNumber(), 100);
  EXPECT_EQ(errorText(), "No data found.");
  EXPECT_TRUE(ui_->messages().empty());

  c.recordError("Base table not found", "42S02", 0);
  EXPECT_EQ(c.firstError().message, "Base table not found");
  // The return code is the same as before, but the newest record is now a real error, so the
  // result is the missing-table status and one message box.
  EXPECT_EQ(classify(kRcNoData, conn), kStatusNotFound);
  EXPECT_EQ(errorText(), "Base table not found SQLState:42S02");
  EXPECT_EQ(ui_->messages().size(), 1u);

  // Clearing has to remove a no-data record as well as an error. The successful classify that
  // follows also wipes the number and text left by the missing table, so old errors do not linger
  // after a success.
  c.recordNoData();
  c.clearError();
  EXPECT_TRUE(c.firstError().message.empty());
  EXPECT_EQ(classify(0, conn), kStatusOk);
  EXPECT_EQ(errorNumber(), 0);
  EXPECT_EQ(errorText(), "");
}

// An error without a native code is number -10000 with the state in its
// text; the status then decides: a missing table shows its message box
// (OK, Cancel) and the run goes on, anything unclassified stops.
TEST_F(ClassifierStops, NativeCodeZeroCarriesTheStateAndTheStatusDecides) {
  const int conn = addConnection();  // not connected: a standard SQLSTATE map
  // The blanks after the message are trimmed before the state is appended; otherwise they would
  // end up in the middle of the text.
  connection(conn)->recordError("Base table not found   ", "42S02", 0);
  EXPECT_EQ(classify(-1, conn), kStatusNotFound);
  EXPECT_EQ(repeatFlag(), Repeat::kDone);
  EXPECT_EQ(errorNumber(), -10000);
  EXPECT_EQ(errorText(), "Base table not found SQLState:42S02");
  ASSERT_EQ(ui_->messages().size(), 1u);
  EXPECT_EQ(ui_->messages()[0].box.text,
            "Error:-10000. The text for the message is: \"Base table not found SQLState:42S02\"");
  EXPECT_EQ(ui_->messages()[0].box.buttons, ui::Buttons::kOkCancel);

  // Same return code and same native code as above, yet this one stops: only the SQLSTATE differs,
  // and it maps to no status the run can continue with.
  connection(conn)->recordError("Syntax error", "42000", 0);
  EXPECT_EQ(stopText(-1, conn),
            "Error:-10000. The text for the message is: \"Syntax error SQLState:42000\" Aborting.");
  EXPECT_EQ(repeatFlag(), Repeat::kFatal);
}

// The empty Date and 0001-01-01 stand for each other in both directions. Years are padded to four
// digits, so year 100 is written as 0100.
TEST(DateText, BothWays) {
  EXPECT_EQ(dateToSqlText(Date()), "0001-01-01");
  EXPECT_EQ(dateToSqlText(Date::fromCivil(2025, 7, 1)), "2025-07-01");
  EXPECT_EQ(dateToSqlText(Date::fromCivil(100, 1, 9)), "0100-01-09");
  EXPECT_EQ(dateToSqlText(Date::fromCivil(1999, 12, 31)), "1999-12-31");
  // Reading uses the first ten characters and tolerates a time part after them. Whatever is not a
  // real date in that exact form gives the empty Date instead of an error: 30 February, a leading
  // blank, a text one digit short. Years below 100 do too, so 0099-12-31 is empty and 0100-01-01
  // is the first date kept.
  struct Case {
    const char* text;
    Date date;
  } cases[] = {
      {"2025-07-01", Date::fromCivil(2025, 7, 1)},
      {"2025-07-01 00:00:00.000", Date::fromCivil(2025, 7, 1)},
      {"0001-01-01", Date()},
      {"0099-12-31", Date()},
      {"0100-01-01", Date::fromCivil(100, 1, 1)},
      {"", Date()},
      {"          ", Date()},
      {"2025-02-30", Date()},
      {"garbage", Date()},
      {" 2025-07-01", Date()},
      {"2025", Date()},
      {"2025-07-0", Date()},
  };
  for (const auto& c : cases) EXPECT_EQ(dateFromSqlText(c.text), c.date) << c.text;
}

// Keys match in any letter case and with blanks around the equals sign. In a braced value a
// doubled brace is a literal one, so {a;b}}c} is a single password, a;b}c. Ending it at the
// semicolon or the first brace would leave its tail readable.
TEST(Secrets, PasswordsNeverShow) {
  EXPECT_EQ(scrubSecrets("Driver=x;Uid=u;Pwd=abc;Server=s"), "Driver=x;Uid=u;Pwd=***;Server=s");
  EXPECT_EQ(scrubSecrets("DSN=d;PASSWORD={a;b}}c};X=1"), "DSN=d;PASSWORD=***;X=1");
  EXPECT_EQ(scrubSecrets("pwd = s3cret"), "pwd = ***");
  // A password as the data store writes it is masked whole, also with a
  // line break inside or blanks and tabs at its ends.
  for (const char* pw : {"ab\ncd", "\tab", "ab ", "a}b"}) {
    EXPECT_EQ(scrubSecrets(appendAttribute("Uid=u", "PWD", pw) + "X=1"), "Uid=u;PWD=***;X=1") << pw;
    // Reading the value back must give the same password, so the quoting that protects separators
    // may not alter what the driver receives.
    EXPECT_EQ(connectionStringValue(appendAttribute("", "PWD", pw), "PWD"), pw);
  }
  // A bare password in free text has no key in front of it to be found by, so it is masked only
  // because it was registered first.
  registerSecret("Lonely-Secret-99");
  EXPECT_EQ(scrubSecrets("login failed (Lonely-Secret-99)"), "login failed (***)");
}

// The command line's guard: every form in which a driver takes a password.
TEST(ConnectionString, EveryFormOfAPasswordIsSeen) {
  // An empty Pwd= counts as well. The options inside Pqopt are searched too, with or without
  // braces around them.
  for (const char* cs :
       {"DSN=d;PWD=x", "DSN=d;pwd=x", "DSN=d; Password = x ;", "DSN=d;PASSWORD={a;b}",
        "DSN=d;Pqopt={password=x}", "DSN=d;PQOPT={sslmode=require PassWord = x}",
        "DSN=d;pqopt=password=x", "Pwd=;DSN=d"}) {
    EXPECT_TRUE(carriesPassword(cs)) << cs;
  }
  // The near misses: the word inside another key's value, a longer option name such as mypassword,
  // a password file's path, and PWD with no equals sign.
  for (const char* cs : {"DSN=d;UID=ana", "Driver=SQLite3;Database=pwd.db",
                         "DSN=d;Pqopt={passfile=/home/ana/.pgpass}", "DSN=d;Pqopt={mypassword=x}",
                         "DSN=d;Server={Password=x}", "PWD"}) {
    EXPECT_FALSE(carriesPassword(cs)) << cs;
  }
}

TEST(ConnectionString, UserNameThatNeedsBracesGoesToPsqlOdbcWhole) {
  EXPECT_EQ(withoutAttribute("Driver=x;uid=a;Pwd={p;q};Server=s", "UID"),
            "Driver=x;Pwd={p;q};Server=s;");
  // The UID's value is decoded first, then quoted twice over: a backslash goes before the quote
  // and the backslash for the inner user option, while the closing brace stays doubled for the
  // outer braces. The name moves to the end as pqopt, and a plain name is left in UID.
  EXPECT_EQ(forPsqlOdbc("Driver=x;UID={ a;{b}}'\\};PWD=p;"),
            "Driver=x;PWD=p;pqopt={user=' a;{b}}\\'\\\\'};");
  EXPECT_EQ(forPsqlOdbc("Driver=x;UID=plain;"), "Driver=x;UID=plain;");
}

TEST(ConnectionString, SettingsInOrder) {
  EXPECT_EQ(connectionStringValue("Driver={PostgreSQL ANSI};Pwd={a;b}", "pwd"), "a;b");
  EXPECT_EQ(connectionStringValue("DSN=x", "UID"), std::nullopt);
  // With nothing set, the result is the embedded SQLite file, and NoCreat=1 keeps the driver from
  // creating a missing one. A plain name becomes a DSN, and a full connection string is kept and
  // extended. The password is braced because its semicolon would otherwise end it early.
  DataStoreSettings s;
  EXPECT_EQ(connectionStringOf(s), "Driver=SQLite3;Database=korvane.db;NoCreat=1;CB=1");
  s.data_source = "Korvane";
  s.user = "ana";
  s.password = "p;w";
  EXPECT_EQ(connectionStringOf(s), "DSN=Korvane;CB=1;UID=ana;PWD={p;w};");
  s.data_source = "Driver=SQLite3;Database=/tmp/x.db";
  // The same settings object is reused, so user and password are emptied here; empty ones add no
  // UID or PWD to the string.
  s.user.clear();
  s.password.clear();
  EXPECT_EQ(connectionStringOf(s), "Driver=SQLite3;Database=/tmp/x.db;CB=1");
}

}  // namespace
}  // namespace kex::data
