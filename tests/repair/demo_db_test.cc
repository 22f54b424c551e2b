// The demo database: the same seed gives the same database, and the mix
// holds every case the repair tells apart.
#include "demo_db.h"

#include <gtest/gtest.h>

#include <fstream>

#include "odbc_session.h"
#include "support/test_support.h"

namespace kex::test {
namespace {

// The fixed ORDER BY makes two dumps comparable whatever order the rows were stored in. "<null>"
// keeps a NULL apart from an empty text, a difference the line dates depend on.
std::string dump(demo::OdbcSession& db) {
  std::string out;
  for (const char* q :
       {"SELECT * FROM PRODUC ORDER BY Cod_prod",
        "SELECT * FROM CDOCUM ORDER BY CDocuTip, CDocuNro, Nro_acreed",
        "SELECT * FROM CDOCUL ORDER BY CDocuTip, CDocuNro, Nro_acreed, CDocuNroLi"}) {
    for (const auto& row : db.query(q)) {
      for (const auto& cell : row) out += (cell ? *cell : "<null>") + "|";
      out += "\n";
    }
  }
  return out;
}

// A query without a result counts as -1, which fails the checks for more than 0 as well as those
// for an exact number.
long count(demo::OdbcSession& db, const std::string& sql) {
  return std::stol(db.scalar(sql).value_or("-1"));
}

TEST(DemoDatabase, SameSeedSameDatabaseAndEveryCase) {
  TempDir dir;
  demo::DemoOptions options;
  options.documents = 400;
  const auto a = demo::createDemoDatabase(sqliteConnectionString(dir / "a.db"), options, false);
  demo::createDemoDatabase(sqliteConnectionString(dir / "b.db"), options, false);
  // Databases a and b share a seed and c has the next one. Without c, a generator that ignored its
  // seed would pass the comparison.
  options.seed += 1;
  demo::createDemoDatabase(sqliteConnectionString(dir / "c.db"), options, false);
  demo::OdbcSession da(sqliteConnectionString(dir / "a.db"));
  demo::OdbcSession db(sqliteConnectionString(dir / "b.db"));
  demo::OdbcSession dc(sqliteConnectionString(dir / "c.db"));
  EXPECT_EQ(dump(da), dump(db));
  EXPECT_NE(dump(da), dump(dc));
  EXPECT_EQ(a.documents, 400);
  // The number of lines reported by the generator must match what is stored.
  EXPECT_EQ(count(da, "SELECT COUNT(*) FROM CDOCUL"), a.lines);

  // Types that qualify, near misses, purchase orders; CHAR columns padded.
  for (const char* type : {"FC     ", "FCA    ", "NC     ", "ND     ", "REMI   ", "REMITO ",
                           "REM    ", "ORDC   ", "fc     ", "PRE    "}) {
    // The literals are seven characters wide. The length check proves the padding is really
    // stored, however the comparison treats blanks at the end.
    EXPECT_GT(count(da, std::string("SELECT COUNT(*) FROM CDOCUM WHERE CDocuTip = '") + type +
                            "' AND length(CDocuTip) = 7"),
              0)
        << type;
  }
  // Each condition must match at least one document. They cover both sides of a limit and the
  // limit itself, as with the day before, on and after 2025-07-01, and purchase order references
  // that do and do not lead to an order of the same Nro_acreed.
  for (const char* where :
       {"CDocuStatu = -1", "CDocuStatu = 0", "CDocuStatu > 0", "CDocuFchEm < '2025-07-01'",
        "CDocuFchEm = '2025-07-01'", "CDocuFchEm > '2025-07-01'",
        "CDocuAfcTi = 'ORDC' AND EXISTS (SELECT 1 FROM CDOCUM o WHERE o.CDocuTip = 'ORDC' AND "
        "o.CDocuNro = CDOCUM.CDocuAfcNr AND o.Nro_acreed = CDOCUM.Nro_acreed)",
        "CDocuAfcTi = 'ORDC' AND NOT EXISTS (SELECT 1 FROM CDOCUM o WHERE o.CDocuTip = 'ORDC' "
        "AND o.CDocuNro = CDOCUM.CDocuAfcNr AND o.Nro_acreed = CDOCUM.Nro_acreed)"})
    EXPECT_GT(count(da, std::string("SELECT COUNT(*) FROM CDOCUM WHERE ") + where), 0) << where;
  // The same for lines: the forms a missing or very old date can take, a product not in PRODUC,
  // codes of 15 digits or more, and quantities with a fraction, since 12.5 differs from its
  // integer part 12.
  for (const char* where :
       {"CLogFecha IS NULL", "CLogFecha = ''", "CLogFecha = '0001-01-01'",
        "CLogFecha = '0099-12-31'", "CLogFecha >= '2025-01-01'",
        "NOT EXISTS (SELECT 1 FROM PRODUC p WHERE p.Cod_prod = CDOCUL.Cod_prod)",
        "Cod_prod >= 100000000000000", "CDocuCanti <> CAST(CDocuCanti AS INTEGER)"})
    EXPECT_GT(count(da, std::string("SELECT COUNT(*) FROM CDOCUL WHERE ") + where), 0) << where;
  // Trimmed first, or the padding alone could push a short description past 30.
  EXPECT_GT(count(da, "SELECT COUNT(*) FROM PRODUC WHERE length(rtrim(Des_prod)) > 30"), 0);
}

TEST(DemoDatabase, RefusesADatabaseThatHoldsTheTables) {
  TempDir dir;
  const std::string cs = sqliteConnectionString(dir / "a.db");
  demo::DemoOptions options;
  options.documents = 10;
  demo::createDemoDatabase(cs, options, false);
  // The last argument decides what happens to existing tables: false throws, true goes through on
  // the same database, here with 20 documents instead of 10.
  EXPECT_THROW(demo::createDemoDatabase(cs, options, false), demo::DemoTablesExist);
  options.documents = 20;
  EXPECT_EQ(demo::createDemoDatabase(cs, options, true).documents, 20);
}

// The command the demo script runs: a missing database, or the empty file a
// run of the program on no database leaves, gets the tables; one that holds
// them is kept with --if-missing and refused without it.
TEST(DemoDatabase, CommandKeepsADatabaseThatHoldsTheTables) {
  TempDir dir;
  const std::string file = (dir / "korvane.db").string();
  { std::ofstream empty(file); }
  // The quotes keep a path with blanks in one piece, and 2>&1 brings error output into out as
  // well.
  const std::string command = "'" KEX_DEMO_DB "' --documents 20 --if-missing '" + file + "' 2>&1";
  std::string out;
  ASSERT_EQ(runCommand(command, &out), 0) << out;
  EXPECT_NE(out.find("20 documents"), std::string::npos) << out;
  // Opens a new session per call and closes it on return, so each count reads what the command
  // left in the file and no session is open while the next command runs.
  const auto documents = [&] {
    demo::OdbcSession db(sqliteConnectionString(dir / "korvane.db"));
    return count(db, "SELECT COUNT(*) FROM CDOCUM");
  };
  EXPECT_EQ(documents(), 20);
  // Asking for 30 makes the two outcomes distinguishable: a count still at 20 means the old tables
  // were kept.
  ASSERT_EQ(runCommand("'" KEX_DEMO_DB "' --documents 30 --if-missing '" + file + "' 2>&1", &out),
            0)
      << out;
  EXPECT_NE(out.find("kept"), std::string::npos) << out;
  EXPECT_EQ(documents(), 20);
  // Without --if-missing the exit status is 1, and the count afterwards shows that the refusal
  // changed nothing.
  EXPECT_EQ(runCommand("'" KEX_DEMO_DB "' --documents 30 '" + file + "' 2>&1", &out), 1) << out;
  EXPECT_EQ(documents(), 20);
}

}  // namespace
}  // namespace kex::test
