// The repair run end to end on a small database, checked from another
// connection afterwards. The same cases run on SQLite (unit) and on
// PostgreSQL (db); REPAIR_BACKEND_POSTGRES picks the second.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

#include "base/error.h"
#include "base/latin1.h"
#include "data/data_access.h"
#include "data/default_store.h"
#include "demo_db.h"
#include "repair/afixcdl1.h"
#include "repair_fixture.h"
#include "runtime/cancel_poll.h"
#include "support/sheet_reader.h"
#include "worktable/work_session.h"

namespace kex::test {
namespace {

// The suite names differ, so that both builds register with ctest.
#ifdef REPAIR_BACKEND_POSTGRES
constexpr Backend kBackend = Backend::kPostgres;
#define REQUIRE_BACKEND() KEX_REQUIRE_POSTGRES(cluster_cs)
#define RepairRun RepairRunPostgres
#else
constexpr Backend kBackend = Backend::kSqlite;
#define REQUIRE_BACKEND() \
  do {                    \
  } while (0)
#define RepairRun RepairRunSqlite
#endif

const std::string kFinalFull = "Malos:        7";

std::vector<std::string> messageTexts(const ui::ScriptedUi& ui) {
  std::vector<std::string> out;
  for (const auto& m : ui.messages()) out.push_back(m.box.text);
  return out;
}

#ifndef REPAIR_BACKEND_POSTGRES
TEST(RepairRule, TypesQualifyByCaseSensitivePrefix) {
  for (const char* yes : {"FC", "FCA", "NC", "NCB", "ND", "REMI", "REMITO"})
    EXPECT_TRUE(repair::typeQualifies(yes)) << yes;
  for (const char* no : {"REM", "REM    ", "ORDC", "fc", "fca", "Fc", "F", "", "PRE", " FC"})
    EXPECT_FALSE(repair::typeQualifies(no)) << no;
  EXPECT_EQ(repair::repairStartDate(), Date::fromCivil(2025, 7, 1));
}

// Both procedures as the suite's scripts reach them: `kex call` by name,
// results through @ references, the default data store from the setting.
TEST(RepairKex, ProceduresAnswerByName) {
  RepairDatabase db(kBackend);
  {
    auto c = db.connect();
    c->exec("UPDATE CDOCUM SET CDocuAfcTi = 'ORDC', CDocuAfcNr = 9 WHERE CDocuNro = 2");
    c->exec("UPDATE CDOCUM SET CDocuStatu = 3 WHERE CDocuNro = 9");
  }
  const std::string cd = "cd '" + db.folder().string() + "' && KORVANE_DEFAULTDATASOURCE='" +
                         db.connectionString() + "' '" KEX_CLI "' ";
  std::string out;
  ASSERT_EQ(runCommand(cd + "call PcGetAsoc FC 2 10 @t @n @s </dev/null", &out), 0) << out;
  EXPECT_EQ(out, ".F.\nt = ORDC   \nn = 9\ns = 3\n");
  ASSERT_EQ(runCommand(cd + "call AfixCDL1 </dev/null 2>/dev/null", &out), 0) << out;
  EXPECT_EQ(out, "7\n");
  EXPECT_EQ(db.logDates(), fixtureAfterFullRun(kBackend));
}

// On the embedded database a lookup only reads: a `kex run -` process kept
// open after one PcGetAsoc call does not hold up the repair run, and a
// lookup in another process answers at once while the run holds its write
// lock (it reads what was committed).
TEST(RepairRun, LookupInAnotherProcessNeitherWaitsForNorHoldsUpTheRun) {
  RepairDatabase db(kBackend);
  const std::string env = "cd '" + db.folder().string() + "' && KORVANE_DEFAULTDATASOURCE='" +
                          db.connectionString() + "' ";
  const auto answer = db.folder() / "lookup.txt", script = db.folder() / "script.fifo";
  ASSERT_EQ(mkfifo(script.c_str(), 0600), 0);
  // Output redirected for the whole background group, before the script is
  // opened: nothing may keep runCommand's pipe while the opening waits.
  ASSERT_EQ(runCommand("(" + env + "exec '" KEX_CLI "' run -) >'" + answer.string() + "' 2>&1 <'" +
                       script.string() + "' &"),
            0);
  {
    // The script stays open, its end unread, until this block ends.
    std::ofstream lines(script);
    lines << "PcGetAsoc \"FC\" 2 10 @t @n @s\n? s\n" << std::flush;
    for (int i = 0; i < 200 && readFile(answer).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(readFile(answer), "0\n");

    HookUi ui;
    int lookup_status = -1;
    std::string lookup;
    ui.onPoll([&](int n) {
      if (n == 3)
        lookup_status = runCommand(
            env + "timeout 10 '" KEX_CLI "' call PcGetAsoc FC 2 10 @t @n @s </dev/null", &lookup);
    });
    auto run = std::async(std::launch::async, [&] { return runRepair(db, ui); });
    const bool ended = run.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    lines.close();  // lets a run held by the script's process go on, should it be
    const RunResult r = run.get();
    EXPECT_TRUE(ended) << "the run waited for the lookup's process";
    EXPECT_EQ(r.count, kFixtureRepairs);
    EXPECT_EQ(lookup_status, 0) << lookup;
    EXPECT_EQ(lookup, ".F.\nt =        \nn = 0\ns = 0\n");
  }
}
#endif

TEST(RepairRun, RepairsQualifyingEmptyDatesAndWritesBackTheRest) {
  REQUIRE_BACKEND();
  RepairDatabase db(kBackend);
  HookUi ui;
  const RunResult r = runRepair(db, ui);
  ASSERT_FALSE(r.fatal) << *r.fatal;
  EXPECT_EQ(r.count, kFixtureRepairs);
  EXPECT_EQ(db.logDates(), fixtureAfterFullRun(kBackend));

  // One status line per scanned document: its date and the count so far;
  // the progress is cleared at the end of the run.
  EXPECT_EQ(ui.statuses(),
            (std::vector<std::string>{"01/07/25    0", "02/07/25    2", "03/07/25    2",
                                      "04/07/25    5", "05/07/25    5", "06/07/25    5",
                                      "07/07/25    6", "08/07/25    7", ""}));
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].box.text, kFinalFull);
  EXPECT_EQ(ui.messages()[0].box.title, "Korvane");
  EXPECT_EQ(ui.messages()[0].box.icon, ui::Icon::kExclamation);
  EXPECT_TRUE(std::filesystem::exists(db.folder() / "malos5.xls"));
}

TEST(RepairRun, RunningTwiceRepairsNothingNew) {
  REQUIRE_BACKEND();
  RepairDatabase db(kBackend);
  HookUi first;
  ASSERT_EQ(runRepair(db, first).count, kFixtureRepairs);
  const LogDates after_first = db.logDates();
  HookUi second;
  const RunResult r = runRepair(db, second);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(db.logDates(), after_first);
  EXPECT_EQ(messageTexts(second), std::vector<std::string>{"Malos:        0"});
}

// A second call in the same process finds the five statements declared on
// the connection and reuses them: same handles, and a correct second run
// on the first run's committed result.
TEST(RepairRun, SecondCallInTheProcessReusesTheDeclaredStatements) {
  REQUIRE_BACKEND();
  RepairDatabase db(kBackend);
  HookUi ui;
  const char* const ids[] = {"P36522", "P36523", "P36524", "P36525", "P36526"};
  auto handles = [&] {
    std::vector<int> out;
    for (const char* id : ids) {
      int h = -1;
      out.push_back(data::isDeclared(data::defaultHandle(), id, h) ? h : -1);
    }
    return out;
  };
  std::vector<int> after_first, after_second;
  long second_count = -1;
  const RunResult r = runRepair(db, ui, [&] {
    after_first = handles();
    second_count = repair::afixCdl1();
    after_second = handles();
  });
  ASSERT_FALSE(r.fatal) << *r.fatal;
  EXPECT_EQ(r.count, kFixtureRepairs);
  EXPECT_EQ(second_count, 0);
  EXPECT_EQ(std::count(after_first.begin(), after_first.end(), -1), 0);
  EXPECT_EQ(after_second, after_first);
  EXPECT_EQ(messageTexts(ui), (std::vector<std::string>{kFinalFull, "Malos:        0"}));
  EXPECT_EQ(db.logDates(), fixtureAfterFullRun(kBackend));
}

// Every line of a demo database, as another connection reads it.
std::vector<demo::Row> allLines(const RepairDatabase& db) {
  return db.connect()->query(
      "SELECT CDocuTip, CDocuNro, Nro_acreed, CDocuNroLi, CLogFecha FROM CDOCUL "
      "ORDER BY CDocuTip, CDocuNro, Nro_acreed, CDocuNroLi");
}

// The run on the demo database's full mix ends in the state one set-based
// UPDATE of the same rule gives, written independently here in SQL, and
// lists exactly the qualifying lines it repaired.
TEST(RepairRun, DemoDatabaseEndsAsTheRuleInOneUpdate) {
  REQUIRE_BACKEND();
  demo::DemoOptions options;
  options.documents = 300;
  RepairDatabase by_run(kBackend), by_sql(kBackend);
  for (const RepairDatabase* db : {&by_run, &by_sql})
    demo::createDemoDatabase(db->connectionString(), options, true);

  const bool sqlite = kBackend == Backend::kSqlite;
  const std::string empty =
      sqlite ? "(CLogFecha IS NULL OR trim(CLogFecha) = '' OR substr(CLogFecha, 1, 4) < '0100')"
             : "(CLogFecha IS NULL OR CLogFecha < DATE '0100-01-01')";
  const std::string scanned =
      "EXISTS (SELECT 1 FROM CDOCUM d WHERE d.CDocuTip = CDOCUL.CDocuTip AND d.CDocuNro = "
      "CDOCUL.CDocuNro AND d.Nro_acreed = CDOCUL.Nro_acreed AND d.CDocuFchEm >= '2025-07-01' AND "
      "d.CDocuStatu >= 0 AND (substr(d.CDocuTip, 1, 2) IN ('FC', 'NC', 'ND') OR "
      "substr(d.CDocuTip, 1, 4) = 'REMI') = ";
  const std::string emission =
      "(SELECT d.CDocuFchEm FROM CDOCUM d WHERE d.CDocuTip = CDOCUL.CDocuTip AND d.CDocuNro = "
      "CDOCUL.CDocuNro AND d.Nro_acreed = CDOCUL.Nro_acreed)";
  const std::string yes = sqlite ? "1)" : "TRUE)";
  const std::string no = sqlite ? "0)" : "FALSE)";
  {
    auto c = by_sql.connect();
    const long qualifying =
        std::stol(c->scalar("SELECT COUNT(*) FROM CDOCUL WHERE " + empty + " AND " + scanned + yes)
                      .value_or("-1"));
    ASSERT_GT(qualifying, 0);
    c->exec("UPDATE CDOCUL SET CLogFecha = " + emission + " WHERE " + empty + " AND " + scanned +
            yes);
    c->exec("UPDATE CDOCUL SET CLogFecha = '0001-01-01' WHERE " + empty + " AND " + scanned + no);

    HookUi ui;
    const RunResult r = runRepair(by_run, ui);
    ASSERT_FALSE(r.fatal) << *r.fatal;
    EXPECT_EQ(r.count, qualifying);
  }
  EXPECT_EQ(allLines(by_run), allLines(by_sql));
}

TEST(RepairRun, NoDocumentSinceTheStartDate) {
  REQUIRE_BACKEND();
  RepairDatabase db(kBackend);
  {
    auto c = db.connect();
    c->exec("DELETE FROM CDOCUL WHERE CDocuNro > 1");
    c->exec("DELETE FROM CDOCUM WHERE CDocuNro > 1");
  }
  HookUi ui;
  EXPECT_EQ(runRepair(db, ui).count, 0);
  EXPECT_TRUE(ui.statuses().empty());
  EXPECT_EQ(messageTexts(ui), std::vector<std::string>{"Malos:        0"});
  EXPECT_TRUE(std::filesystem::exists(db.folder() / "malos5.xls"));
  EXPECT_EQ(db.logDates().at("D1L1"), "NULL");
}

// More documents than one block of the scan, many on each date, inserted in
// the reverse of their key order: every document is scanned once, in
// emission-date order and by key within a date, also across the block
// boundary, which falls inside a date.
TEST(RepairRun, ScanInBlocksReadsEachDocumentOnceInOrder) {
  REQUIRE_BACKEND();
  KEX_REQUIRE_READER("xlrd");
  RepairDatabase db(kBackend);
  // Documents 1609 to 2408 of the scan (after D2 to D9) share a date.
  constexpr int kDocuments = 2600, kPerDate = 800;
  static_assert(kDocuments > repair::kScanBlock && kPerDate < repair::kScanBlock);
  const bool sqlite = kBackend == Backend::kSqlite;
  {
    auto c = db.connect();
    const std::string date =
        sqlite ? "date('2025-08-01', '+' || (i / " + std::to_string(kPerDate) + ") || ' days')"
               : "DATE '2025-08-01' + i / " + std::to_string(kPerDate);
    c->exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kDocuments - 1) +
            ") INSERT INTO CDOCUM (CDocuTip, CDocuNro, Nro_acreed, CDocuFchEm, CDocuStatu) "
            "SELECT CASE i % 3 WHEN 0 THEN 'REMITO' WHEN 1 THEN 'NC' ELSE 'FC' END, 9000 - i, "
            "30, " +
            date + ", 0 FROM n");
    c->exec(
        "INSERT INTO CDOCUL (CDocuTip, CDocuNro, Nro_acreed, CDocuNroLi, CLogFecha, "
        "Cod_prod, CDocuCanti) SELECT CDocuTip, CDocuNro, Nro_acreed, 1, NULL, 1002, 1 "
        "FROM CDOCUM WHERE Nro_acreed = 30");
  }
  std::vector<std::vector<std::string>> want;
  const char* const types[] = {"REMITO", "NC", "FC"};
  for (int i = 0; i < kDocuments; ++i) {
    want.push_back({"d:2025-08-0" + std::to_string(1 + i / kPerDate),
                    std::string("s:") + types[i % 3], "n:" + std::to_string(9000 - i)});
  }
  std::sort(want.begin(), want.end());

  HookUi ui;
  const RunResult r = runRepair(db, ui);
  ASSERT_FALSE(r.fatal) << *r.fatal;
  EXPECT_EQ(r.count, kFixtureRepairs + kDocuments);
  // D2 to D9, the new documents, and the clearing at the end.
  EXPECT_EQ(ui.statuses().size(), 8u + kDocuments + 1);

  const auto rows = readSheetRows(db.folder() / "malos5.xls", "xlrd");
  ASSERT_EQ(rows.size(), 1u + kFixtureRepairs + kDocuments);
  std::vector<std::vector<std::string>> listed;
  for (std::size_t i = 1 + kFixtureRepairs; i < rows.size(); ++i)
    listed.push_back({rows[i][0], std::string(trimRight(rows[i][1])), rows[i][2]});
  EXPECT_EQ(listed, want);
}

TEST(RepairRun, EscAnsweredYesInADocumentStopsAndKeepsTheRepairsSoFar) {
  REQUIRE_BACKEND();
  RepairDatabase db(kBackend);
  HookUi ui;
  // Poll 9 follows the second line of D4 (three lines, all repaired).
  ui.pressKeyAfterPolls(9, ui::kKeyEsc);
  ui.answer(ui::Answer::kYes);
  const RunResult r = runRepair(db, ui);
  ASSERT_FALSE(r.fatal) << *r.fatal;
  EXPECT_EQ(r.count, 4);
  EXPECT_EQ(ui.polls(), 9);  // neither the line loop nor the document loop polled again

  ASSERT_EQ(ui.messages().size(), 2u);
  const auto& question = ui.messages()[0].box;
  EXPECT_EQ(question.text, kCancelQuestion);
  EXPECT_EQ(question.buttons, ui::Buttons::kYesNo);
  EXPECT_EQ(question.icon, ui::Icon::kQuestion);
  EXPECT_EQ(question.default_button, 2);
  EXPECT_EQ(ui.messages()[1].box.text, "Malos:        4");

  // Committed: D2 whole and two of D4's three lines; nothing after.
  LogDates want = fixtureBefore(kBackend);
  want["D2L1"] = want["D2L3"] = "2025-07-01";
  want["D3L1"] = "0001-01-01";
  LogDates got = db.logDates();
  int d4_repaired = 0;
  for (const char* k : {"D4L1", "D4L2", "D4L3"}) {
    if (got[k] == "2025-07-03") ++d4_repaired;
    got[k] = want[k];
  }
  EXPECT_EQ(d4_repaired, 2);
  EXPECT_EQ(got, want);
}

TEST(RepairRun, EscAnsweredNoGoesOn) {
  REQUIRE_BACKEND();
  RepairDatabase db(kBackend);
  HookUi ui;
  ui.pressKeyAfterPolls(9, ui::kKeyEsc);
  ui.answer(ui::Answer::kNo);
  const RunResult r = runRepair(db, ui);
  EXPECT_EQ(r.count, kFixtureRepairs);
  // Every poll of a full run: after each of the 12 lines read and each of
  // the 8 documents scanned, D2 to D9 (D6, skipped, still polls once).
  EXPECT_EQ(ui.polls(), 20);
  EXPECT_EQ(db.logDates(), fixtureAfterFullRun(kBackend));
  EXPECT_EQ(messageTexts(ui), (std::vector<std::string>{std::string(kCancelQuestion), kFinalFull}));
}

TEST(RepairRun, FatalErrorInTheMiddleKeepsNothing) {
  REQUIRE_BACKEND();
  RepairDatabase db(kBackend, FixtureOptions{.trap_on_d7 = true});
  HookUi ui;
  const RunResult r = runRepair(db, ui);
  ASSERT_TRUE(r.fatal);
  // D2 and D4 were repaired before the update of D7 failed.
  EXPECT_GE(ui.pollCount(), 14);
  ASSERT_EQ(ui.messages().size(), 1u);
  const std::string& text = ui.messages()[0].box.text;
  EXPECT_EQ(text.rfind("Error:", 0), 0u) << text;
  EXPECT_NE(text.find("d7_trap"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with(" Aborting.")) << text;
  EXPECT_EQ(db.logDates(), fixtureBefore(kBackend));
  EXPECT_FALSE(std::filesystem::exists(db.folder() / "malos5.xls"));
  EXPECT_FALSE(worktable::WorkSession::global().isOpen());
}

// A run can also end from outside the database layer: Esc on a busy file
// in the error handler is a FatalStop too, and a failure the error handler
// lets through ends it with that exception. Either way the run's changes
// must not stay pending on the connection, where a later EP0 of the same
// process (the next line of a kex script) would commit half a run.
TEST(RepairRun, StopFromOutsideTheDatabaseLeavesNothingToCommit) {
  REQUIRE_BACKEND();
  const std::function<void()> stops[] = {
      [] { throw FatalStop("Archivo en uso"); },
      [] { throw std::runtime_error("Archivo en uso"); },
  };
  for (const auto& stop : stops) {
    RepairDatabase db(kBackend);
    HookUi ui;
    ui.onPoll([&](int n) {
      if (n == 9) stop();  // in the middle of D4
    });
    bool connected_after = true;
    const RunResult r = runRepair(db, ui, [&] {
      connected_after = data::isConnected();
      data::endOfRun();
    });
    ASSERT_TRUE(r.fatal || r.other);
    EXPECT_EQ(r.fatal ? *r.fatal : *r.other, "Archivo en uso");
    EXPECT_FALSE(connected_after);
    EXPECT_EQ(db.logDates(), fixtureBefore(kBackend));
    EXPECT_FALSE(std::filesystem::exists(db.folder() / "malos5.xls"));
    EXPECT_FALSE(worktable::WorkSession::global().isOpen());
  }
}

// A table of the run that is missing ends it as a fatal error would: the
// driver's message, then the stop naming the table; nothing is committed and
// no list is written.
TEST(RepairRun, MissingTableStopsNamingIt) {
  REQUIRE_BACKEND();
  for (const char* table : {"CDOCUM", "CDOCUL", "PRODUC"}) {
    SCOPED_TRACE(table);
    RepairDatabase db(kBackend);
    const LogDates before = db.logDates();
    db.connect()->exec(std::string("DROP TABLE ") + table +
                       (kBackend == Backend::kPostgres ? " CASCADE" : ""));
    HookUi ui;
    const RunResult r = runRepair(db, ui);
    ASSERT_TRUE(r.fatal);
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_LE(ui.messages().size(), 2u);
    const std::string last = lower(ui.messages().back().box.text);
    EXPECT_NE(last.find(lower(table)), std::string::npos) << last;
    EXPECT_TRUE(last.ends_with(" aborting.")) << last;
    if (std::string(table) != "CDOCUL") {
      EXPECT_EQ(db.logDates(), before);
    }
    EXPECT_FALSE(std::filesystem::exists(db.folder() / "malos5.xls"));
  }
}

TEST(RepairRun, ListThatCannotBeWrittenCommitsNothing) {
  REQUIRE_BACKEND();
  RepairDatabase db(kBackend);
  // A folder in the way of the file: the export fails, is repeated once,
  // and is reported; the repairs it would list are not committed.
  std::filesystem::create_directory(db.folder() / "malos5.xls");
  HookUi ui;
  const RunResult r = runRepair(db, ui);
  ASSERT_TRUE(r.reported);
  EXPECT_FALSE(r.fatal);
  ASSERT_EQ(ui.messages().size(), 2u);
  EXPECT_EQ(ui.messages()[0].box.text, kFinalFull);
  EXPECT_EQ(ui.messages()[1].box.icon, ui::Icon::kStop);
  EXPECT_EQ(db.logDates(), fixtureBefore(kBackend));
  EXPECT_TRUE(std::filesystem::is_directory(db.folder() / "malos5.xls"));
  EXPECT_FALSE(worktable::WorkSession::global().isOpen());
}

// A run killed after its list is written and before its commit keeps
// nothing: no change, and the earlier run's list (three files here) as it
// was, since the new one is not placed before the commit. The next run
// clears what the killed one left and places its own list whole: the
// earlier run's further files go.
TEST(RepairRun, KilledBeforeTheCommitLeavesNoListOfItsOwn) {
  REQUIRE_BACKEND();
  RepairDatabase db(kBackend);
  const std::vector<std::string> earlier = {"malos5.xls", "malos5-2.xls", "malos5-3.xls"};
  for (const std::string& name : earlier) std::ofstream(db.folder() / name) << "earlier run";
  repair::RunOptions killed;
  killed.before_commit = [] { ::kill(::getpid(), SIGKILL); };
  EXPECT_EXIT(
      {
        HookUi ui;
        runRepair(db, ui, {}, killed);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(db.logDates(), fixtureBefore(kBackend));
  for (const std::string& name : earlier) EXPECT_EQ(readFile(db.folder() / name), "earlier run");

  HookUi ui;
  ASSERT_EQ(runRepair(db, ui).count, kFixtureRepairs);
  EXPECT_EQ(db.logDates(), fixtureAfterFullRun(kBackend));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(db.folder())) {
    const std::string name = entry.path().filename().string();
    if (name.find("malos5") != std::string::npos) left.push_back(name);
  }
  EXPECT_EQ(left, std::vector<std::string>{"malos5.xls"});
  EXPECT_NE(readFile(db.folder() / "malos5.xls"), "earlier run");
}

#ifdef REPAIR_BACKEND_POSTGRES
// The one commit itself fails (a deferred check refuses D7's repair): no
// change is kept, and the malos5.xls just written, which would list
// repairs that never happened, is removed.
TEST(RepairRun, CommitThatFailsKeepsNoChangeAndNoList) {
  REQUIRE_BACKEND();
  RepairDatabase db(kBackend);
  {
    auto c = db.connect();
    c->exec(
        "CREATE FUNCTION refuse_d7() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "NEW.CLogFecha = DATE '2025-07-06' THEN RAISE EXCEPTION 'D7 refused at commit'; END IF; "
        "RETURN NULL; END $$");
    c->exec(
        "CREATE CONSTRAINT TRIGGER d7_at_commit AFTER UPDATE ON CDOCUL DEFERRABLE INITIALLY "
        "DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_d7()");
  }
  HookUi ui;
  const RunResult r = runRepair(db, ui);
  ASSERT_TRUE(r.fatal);
  EXPECT_NE(r.fatal->find("D7 refused at commit"), std::string::npos) << *r.fatal;
  EXPECT_TRUE(r.fatal->ends_with(" Aborting.")) << *r.fatal;
  EXPECT_EQ(messageTexts(ui), (std::vector<std::string>{kFinalFull, *r.fatal}));
  EXPECT_EQ(db.logDates(), fixtureBefore(kBackend));
  EXPECT_FALSE(std::filesystem::exists(db.folder() / "malos5.xls"));
}

// (SQLite lets no other connection write while the run holds its write lock.)
TEST(RepairRun, LinesGoneBeforeTheirReadAreSkipped) {
  REQUIRE_BACKEND();
  RepairDatabase db(kBackend);
  HookUi ui;
  // After the first line of D4 another connection deletes D4's lines that
  // the run has not locked yet: the line list still names them, the read
  // for update finds nothing.
  auto other = db.connect();
  other->exec("SET lock_timeout = '200ms'");
  ui.onPoll([&](int n) {
    if (n != 8) return;
    for (int line = 1; line <= 3; ++line) {
      try {
        other->exec("DELETE FROM CDOCUL WHERE CDocuNro = 4 AND CDocuNroLi = " +
                    std::to_string(line));
      } catch (const demo::OdbcError& e) {
        EXPECT_EQ(e.state(), "55P03") << e.what();  // the line the run holds
      }
    }
  });
  const RunResult r = runRepair(db, ui);
  ASSERT_FALSE(r.fatal) << *r.fatal;
  LogDates want = fixtureAfterFullRun(kBackend);
  for (const char* k : {"D4L2", "D4L3", "D4L1"}) want.erase(k);
  LogDates got = db.logDates();
  int d4 = 0;
  for (const char* k : {"D4L1", "D4L2", "D4L3"}) {
    if (!got.count(k)) continue;
    ++d4;
    EXPECT_EQ(got.at(k), "2025-07-03");
    got.erase(k);
  }
  EXPECT_EQ(d4, 1);
  EXPECT_EQ(r.count, kFixtureRepairs - 2);
  EXPECT_EQ(got, want);
}
#endif

}  // namespace
}  // namespace kex::test
