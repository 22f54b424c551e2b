// What the repair tests share: a small, readable purchase database on SQLite
// or on a scratch PostgreSQL database, a user interface that lets a test act
// between two rows of the run, and an outside view of the lines afterwards.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "odbc_session.h"
#include "repair/afixcdl1.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

namespace kex::test {

enum class Backend { kSqlite, kPostgres };

// The fixture's documents (type, number, supplier; emission date; status)
// and what the run must do with their lines:
//   D1 FC      1 10  2025-06-30   0  before the start date: untouched
//   D2 FC      2 10  2025-07-01   0  L1 null -> repaired, L2 2025-06-15 kept,
//                                    L3 0001-01-01 -> repaired (no product row)
//   D3 REM     3 10  2025-07-02   0  L1 null -> 0001-01-01, L2 2025-07-10 kept
//   D4 REMITO  4 11  2025-07-03   1  L1..L3 null -> repaired
//   D5 fc      5 11  2025-07-04   0  L1 null -> 0001-01-01
//   D6 FCA     6 12  2025-07-05  -1  L1 null: skipped, stays null
//   D7 NC      7 12  2025-07-06   2  L1 0050-01-01 (year below 100) -> repaired
//   D8 ND      8 12  2025-07-07   0  L1 blank (SQLite; null on PostgreSQL) -> repaired
//   D9 ORDC    9 10  2025-07-08   0  L1 null -> 0001-01-01
// Seven repaired lines. The cancel poll runs after every line read and after
// every document: D2 polls 1-4, D3 5-7, D4 8-11, D5 12-13, D6 14, ...
inline constexpr long kFixtureRepairs = 7;

struct FixtureOptions {
  // A CHECK constraint on CDOCUL that the repair of D7 violates: a fatal
  // database error in the middle of the run.
  bool trap_on_d7 = false;
};

// A user interface that counts polls and boxes (readable from another
// thread) and runs a hook at every poll, before the scripted key.
class HookUi : public ui::ScriptedUi {
 public:
  std::optional<int> pollKey() override {
    const int n = ++poll_count_;
    if (on_poll_) on_poll_(n);
    return ScriptedUi::pollKey();
  }
  ui::Answer message(const ui::MessageBox& box) override {
    ++message_count_;
    return ScriptedUi::message(box);
  }
  void onPoll(std::function<void(int)> hook) { on_poll_ = std::move(hook); }
  int pollCount() const { return poll_count_.load(); }
  int messageCount() const { return message_count_.load(); }

 private:
  std::function<void(int)> on_poll_;
  std::atomic<int> poll_count_{0};
  std::atomic<int> message_count_{0};
};

// One line's log date as another connection reads it: "NULL", "" for a
// blank, else YYYY-MM-DD.
using LogDates = std::map<std::string, std::string>;  // "D4L2" -> date

class RepairDatabase {
 public:
  explicit RepairDatabase(Backend backend, FixtureOptions options = {});
  ~RepairDatabase();

  Backend backend() const { return backend_; }
  const std::string& connectionString() const { return connection_string_; }
  // A new connection of our own (autocommit).
  std::unique_ptr<demo::OdbcSession> connect() const;
  // Every line's log date, keyed "D<number>L<line>".
  LogDates logDates() const;
  // The folder the run works in (malos5.xls lands there).
  const std::filesystem::path& folder() const { return dir_.path(); }

 private:
  Backend backend_;
  TempDir dir_;
  std::unique_ptr<ScratchPostgres> pg_;
  std::string connection_string_;
};

// The log dates of the fixture before any run, and after a full run.
LogDates fixtureBefore(Backend backend);
LogDates fixtureAfterFullRun(Backend backend);

// The outcome of one run of the program procedure.
struct RunResult {
  long count = -1;                      // -1 when the run stopped
  std::optional<std::string> fatal;     // the fatal stop's message
  std::optional<std::string> reported;  // an error the standard error report showed
  std::optional<std::string> other;     // any other exception's text
};

// Runs AfixCDL1 on the database, in its folder, with the given interface
// (which the caller keeps owning); the default data store is connected to
// the database for the run and reset afterwards (nothing is left connected
// for the next test). `afterwards`, when given, runs once the procedure has
// returned or stopped, before that reset: what a caller of the procedure
// might still do in the same process.
RunResult runRepair(const RepairDatabase& db, ui::Ui& ui,
                    const std::function<void()>& afterwards = {},
                    const repair::RunOptions& options = {});

}  // namespace kex::test
