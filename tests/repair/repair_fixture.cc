/*
 * Builds the small purchase database that the repair tests start from, runs the repair on it and
 * works out the log dates to expect. The constructor opens a SQLite file or a scratch PostgreSQL
 * database, creates the schema and inserts two constant tables. The expected maps are derived from
 * the same line table, with keys in the form logDates() builds, so tests can compare them
 * directly. runRepair swaps process-wide state (data source setting, working folder, interface,
 * default store) around the call, so two runs must not overlap in one process.
 */
#include "repair_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "base/config.h"
#include "base/error.h"
#include "data/default_store.h"
#include "demo_db.h"
#include "repair/afixcdl1.h"
#include "runtime/error_handler.h"

namespace kex::test {
namespace {

struct FixtureLine {
  // One-based position in kDocs, which must also equal that document's number, because the
  // expected keys use this field and logDates() uses the stored number.
  int doc;
  int line;
  const char* log;  // nullptr: null; "" blank
  long long product;
  // Kept as text so that a value such as 1234.5678 reaches the SQL digit for digit.
  const char* quantity;
};

struct FixtureDoc {
  const char* type;
  int number;
  int supplier;
  const char* emitted;
  int status;
};

constexpr FixtureDoc kDocs[] = {
    {"FC", 1, 10, "2025-06-30", 0},   {"FC", 2, 10, "2025-07-01", 0},
    {"REM", 3, 10, "2025-07-02", 0},  {"REMITO", 4, 11, "2025-07-03", 1},
    {"fc", 5, 11, "2025-07-04", 0},   {"FCA", 6, 12, "2025-07-05", -1},
    {"NC", 7, 12, "2025-07-06", 2},   {"ND", 8, 12, "2025-07-07", 0},
    {"ORDC", 9, 10, "2025-07-08", 0},
};

constexpr FixtureLine kLines[] = {
    {1, 1, nullptr, 1001, "1"},
    {2, 1, nullptr, 1001, "12.5"},
    {2, 2, "2025-06-15", 1002, "3"},
    {2, 3, "0001-01-01", 9999, "1234.5678"},
    {3, 1, nullptr, 1002, "2"},
    {3, 2, "2025-07-10", 1002, "2"},
    {4, 1, nullptr, 779123456789012LL, "0.25"},
    {4, 2, nullptr, 1002, "7"},
    {4, 3, nullptr, 1001, "8"},
    {5, 1, nullptr, 1001, "1"},
    {6, 1, nullptr, 1001, "1"},
    {7, 1, "0050-01-01", 1002, "5"},
    {8, 1, "", 1001, "6"},
    {9, 1, nullptr, 1001, "9"},
};

// Pads or cuts to exactly width bytes: "FC" at 7 becomes FC and five spaces. SQLite stores text as
// given, so the blanks have to be in the value itself.
std::string padded(const std::string& s, std::size_t width) {
  std::string out = s;
  out.resize(width, ' ');
  return out;
}

// Forwards the port to a test's interface, which the test keeps owning.
class ForwardUi : public ui::Ui {
 public:
  // The referenced interface must outlive this wrapper; runRepair takes the wrapper out again
  // before it returns.
  explicit ForwardUi(ui::Ui& to) : to_(to) {}
  void showStatus(std::string_view t) override { to_.showStatus(t); }
  std::optional<int> pollKey() override { return to_.pollKey(); }
  std::optional<int> waitKey(std::chrono::milliseconds t) override { return to_.waitKey(t); }
  ui::Answer message(const ui::MessageBox& b) override { return to_.message(b); }
  std::string activeCaption() const override { return to_.activeCaption(); }
  bool hasKeyboard() const override { return to_.hasKeyboard(); }
  void openMessageWindow(std::string_view t) override { to_.openMessageWindow(t); }
  void closeMessageWindow() override { to_.closeMessageWindow(); }
  bool messageWindowOpen() const override { return to_.messageWindowOpen(); }
  void browse(const ui::BrowseRequest& r) override { to_.browse(r); }
  std::optional<ui::PrinterChoice> printDialog() override { return to_.printDialog(); }
  bool printLines(const ui::PrinterChoice& p, const std::vector<std::string>& l) override {
    return to_.printLines(p, l);
  }
  bool openDocument(const std::string& p, std::string_view t) override {
    return to_.openDocument(p, t);
  }

 private:
  ui::Ui& to_;
};

}  // namespace

RepairDatabase::RepairDatabase(Backend backend, FixtureOptions options) : backend_(backend) {
  if (backend == Backend::kPostgres) {
    const auto cluster = postgresConnectionString();
    if (!cluster) throw std::runtime_error("KEX_TEST_PG is not set");
    pg_ = std::make_unique<ScratchPostgres>(*cluster);
    connection_string_ = pg_->connectionString();
  } else {
    connection_string_ = demo::sqliteConnection((dir_.path() / "korvane.db").string());
  }
  auto db = connect();
  const auto dialect =
      backend == Backend::kSqlite ? demo::Dialect::kSqlite : demo::Dialect::kPostgres;
  // With WAL, other connections can still read the last committed state while the run holds its
  // write lock.
  if (backend == Backend::kSqlite) db->exec("PRAGMA journal_mode=WAL");
  for (std::string s : demo::schemaStatements(dialect)) {
    if (options.trap_on_d7 && s.rfind("CREATE TABLE CDOCUL", 0) == 0) {
      // The last closing parenthesis ends the column list, so the constraint becomes the table's
      // final element. D7's starting date 0050-01-01 passes the check on insert; only its emission
      // date, which the repair writes, is refused.
      s.insert(s.rfind(')'),
               ", CONSTRAINT d7_trap CHECK (CLogFecha IS NULL OR CLogFecha <> '2025-07-06')");
    }
    db->exec(s);
  }
  // The escapes are Latin-1, one byte per character, so 40 bytes are also 40 characters.
  db->exec("INSERT INTO PRODUC VALUES (1001, ?)",
           {padded("V\xE1lvula esf\xE9rica de bronce 1/2 pulgada", 40)});
  db->exec("INSERT INTO PRODUC VALUES (1002, ?)", {padded("Cinta aisladora", 40)});
  db->exec("INSERT INTO PRODUC VALUES (779123456789012, ?)",
           {padded("Cinta aisladora negra 20 m", 40)});
  for (const auto& d : kDocs) {
    std::ostringstream sql;
    sql << "INSERT INTO CDOCUM VALUES ('" << padded(d.type, 7) << "', " << d.number << ", "
        << d.supplier << ", '" << d.emitted << "', " << d.status << ", '       ', 0)";
    db->exec(sql.str());
  }
  for (const auto& l : kLines) {
    const FixtureDoc& d = kDocs[l.doc - 1];
    std::string log = "NULL";
    // PostgreSQL accepts no blank as a date, so D8's "" is inserted as '' on SQLite and as NULL on
    // PostgreSQL. fixtureBefore() repeats this rule and must change with it.
    if (l.log && (*l.log || backend == Backend::kSqlite)) log = "'" + std::string(l.log) + "'";
    std::ostringstream sql;
    sql << "INSERT INTO CDOCUL VALUES ('" << padded(d.type, 7) << "', " << d.number << ", "
        << d.supplier << ", " << l.line << ", " << log << ", " << l.product << ", " << l.quantity
        << ")";
    db->exec(sql.str());
  }
}

RepairDatabase::~RepairDatabase() = default;

std::unique_ptr<demo::OdbcSession> RepairDatabase::connect() const {
  return std::make_unique<demo::OdbcSession>(connection_string_);
}

LogDates RepairDatabase::logDates() const {
  LogDates out;
  auto db = connect();
  for (const auto& row : db->query("SELECT CDocuNro, CDocuNroLi, CLogFecha FROM CDOCUL")) {
    // The key leaves out type and supplier, so document numbers must be unique across the table or
    // lines would overwrite each other.
    const std::string key = "D" + row[0].value_or("?") + "L" + row[1].value_or("?");
    out[key] = row[2] ? *row[2] : "NULL";
  }
  return out;
}

LogDates fixtureBefore(Backend backend) {
  LogDates out;
  for (const auto& l : kLines) {
    const std::string key = "D" + std::to_string(l.doc) + "L" + std::to_string(l.line);
    out[key] = !l.log || (!*l.log && backend == Backend::kPostgres) ? "NULL" : l.log;
  }
  return out;
}

LogDates fixtureAfterFullRun(Backend backend) {
  // Lines not overridden below (D1L1, D2L2, D3L2, D6L1) must come out of the run as they went in.
  LogDates out = fixtureBefore(backend);
  out["D2L1"] = "2025-07-01";
  out["D2L3"] = "2025-07-01";
  // The empty date written to lines of types that don't qualify. D3L1, D5L1 and D9L1 get it and
  // are not counted, which leaves the seven repairs.
  out["D3L1"] = "0001-01-01";
  out["D4L1"] = out["D4L2"] = out["D4L3"] = "2025-07-03";
  out["D5L1"] = "0001-01-01";
  out["D7L1"] = "2025-07-06";
  out["D8L1"] = "2025-07-07";
  out["D9L1"] = "0001-01-01";
  return out;
}

RunResult runRepair(const RepairDatabase& db, ui::Ui& ui, const std::function<void()>& afterwards,
                    const repair::RunOptions& options) {
  RunResult result;
  Config::global().set("DefaultDataSource", db.connectionString());
  const auto previous_dir = std::filesystem::current_path();
  std::filesystem::current_path(db.folder());
  auto previous_ui = ui::install(std::make_unique<ForwardUi>(ui));
  try {
    // A throw skips the assignment, so count keeps its -1.
    result.count = repair::afixCdl1(options);
  } catch (const FatalStop& stop) {
    result.fatal = stop.what();
  } catch (const ReportedError& e) {
    result.reported = e.what();
  } catch (const std::exception& e) {
    result.other = e.what();
  }
  // Runs while the interface, folder and store are still those of the run, so it can call the
  // procedure again or inspect the connection.
  if (afterwards) afterwards();
  ui::install(std::move(previous_ui));
  std::filesystem::current_path(previous_dir);
  data::resetDefaultStore();
  return result;
}

}  // namespace kex::test
