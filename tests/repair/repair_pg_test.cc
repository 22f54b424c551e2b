// The repair run against real row locks of another PostgreSQL connection,
// and the associated-document lookup.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "base/config.h"
#include "data/connection.h"
#include "data/data_access.h"
#include "data/default_store.h"
#include "repair/pcgetasoc.h"
#include "repair_fixture.h"
#include "runtime/error_handler.h"
#include "runtime/registry.h"

namespace kex::test {
namespace {

using namespace std::chrono_literals;

// Waits until the run's poll count has stood still for a while: the run is
// held by a lock (it polls after every line otherwise).
int waitForStandstill(const HookUi& ui, int at_least) {
  for (int tries = 0; tries < 600; ++tries) {
    const int before = ui.pollCount();
    std::this_thread::sleep_for(300ms);
    if (before >= at_least && ui.pollCount() == before) return before;
  }
  return -1;
}

bool lockedAgainst(demo::OdbcSession& other, const std::string& where) {
  try {
    other.exec("UPDATE CDOCUL SET Cod_prod = Cod_prod WHERE " + where);
  } catch (const demo::OdbcError& e) {
    if (e.state() == "55P03") return true;
    throw;
  }
  return false;
}

TEST(RepairLocks, RunWaitsForAHeldLineAndHoldsWhatItWrote) {
  KEX_REQUIRE_POSTGRES(cs);
  RepairDatabase db(Backend::kPostgres);
  auto holder = db.connect();
  holder->begin();
  holder->exec("SET lock_timeout = '200ms'");
  holder->exec("SELECT CLogFecha FROM CDOCUL WHERE CDocuNro = 4 AND CDocuNroLi = 2 FOR UPDATE");

  HookUi ui;
  int stood_at = -1;
  bool d2_locked_meanwhile = false;
  int messages_meanwhile = -1;
  std::thread other([&] {
    // D2 and D3 take polls 1-7; D4's lines follow, one of them is held.
    stood_at = waitForStandstill(ui, 7);
    messages_meanwhile = ui.messageCount();
    d2_locked_meanwhile = lockedAgainst(*holder, "CDocuNro = 2 AND CDocuNroLi = 1");
    holder->rollback();  // ends the failed statement's transaction and frees the line
  });
  const RunResult r = runRepair(db, ui);
  other.join();

  ASSERT_FALSE(r.fatal) << *r.fatal;
  EXPECT_GE(stood_at, 7);
  EXPECT_LE(stood_at, 9);
  EXPECT_EQ(messages_meanwhile, 0);  // the wait shows nothing
  EXPECT_TRUE(d2_locked_meanwhile);
  EXPECT_EQ(r.count, kFixtureRepairs);
  EXPECT_EQ(db.logDates(), fixtureAfterFullRun(Backend::kPostgres));
  // After the run's commit the lines are free again.
  auto after = db.connect();
  after->exec("SET lock_timeout = '200ms'");
  EXPECT_FALSE(lockedAgainst(*after, "CDocuNro = 2 AND CDocuNroLi = 1"));
}

TEST(RepairLocks, WrittenLinesStayLockedUntilTheCommit) {
  KEX_REQUIRE_POSTGRES(cs);
  RepairDatabase db(Backend::kPostgres);
  auto other = db.connect();
  other->exec("SET lock_timeout = '100ms'");
  HookUi ui;
  std::vector<bool> locked;
  // At the end of D3 (poll 7): D2's repaired line, its line written back
  // unchanged, and D3's line given the empty date are all held; D5's line,
  // not read yet, is not.
  ui.onPoll([&](int n) {
    if (n != 7) return;
    for (const char* w : {"CDocuNro = 2 AND CDocuNroLi = 1", "CDocuNro = 2 AND CDocuNroLi = 2",
                          "CDocuNro = 3 AND CDocuNroLi = 1", "CDocuNro = 5 AND CDocuNroLi = 1"})
      locked.push_back(lockedAgainst(*other, w));
  });
  ASSERT_EQ(runRepair(db, ui).count, kFixtureRepairs);
  EXPECT_EQ(locked, (std::vector<bool>{true, true, true, false}));
}

TEST(RepairRunPostgres, ConnectionLostInTheMiddleKeepsNothing) {
  KEX_REQUIRE_POSTGRES(cs);
  RepairDatabase db(Backend::kPostgres);
  auto admin = db.connect();
  HookUi ui;
  ui.onPoll([&](int n) {
    if (n == 8) {
      admin->exec(
          "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
          "current_database() AND pid <> pg_backend_pid()");
    }
  });
  const RunResult r = runRepair(db, ui);
  ASSERT_TRUE(r.fatal);
  ASSERT_FALSE(ui.messages().empty());
  EXPECT_TRUE(ui.messages().back().box.text.ends_with(" Aborting."))
      << ui.messages().back().box.text;
  EXPECT_EQ(db.logDates(), fixtureBefore(Backend::kPostgres));
  EXPECT_FALSE(std::filesystem::exists(db.folder() / "malos5.xls"));
}

// A folder the run cannot write in: a read-only file system mounted over
// it when we are root (root writes anywhere else), else no write permission.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::filesystem::path& folder) : folder_(folder) {
    if (::geteuid() == 0) {
      mounted_ = ::mount("kex-ro", folder.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
      if (!mounted_) why_ = std::string("cannot mount a read-only folder: ") + std::strerror(errno);
    } else {
      std::filesystem::permissions(
          folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
  }
  ~ReadOnlyFolder() {
    if (mounted_) {
      ::umount(folder_.c_str());
    } else {
      std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    }
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  // Empty when the folder is read-only.
  const std::string& why() const { return why_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string why_;
};

// Without a terminal no one can give up on a list that cannot be written:
// the run does not repeat it, ends at once with the reason, and lets go of
// every line it locked (checked from another connection while the process
// lives on) without keeping a change.
TEST(RepairUnattended, ReadOnlyFolderEndsTheRunAndFreesItsLocks) {
  KEX_REQUIRE_POSTGRES(cs);
  RepairDatabase db(Backend::kPostgres);
  ReadOnlyFolder read_only(db.folder());
  if (!read_only.why().empty()) GTEST_SKIP() << read_only.why();
  const ErrorHandlerOptions saved = errorHandlerOptions();
  errorHandlerOptions().wait = 1ms;  // the old repeats, should there be any, end soon
  HookUi ui;
  ui.setKeyboard(false);
  auto other = db.connect();
  other->exec("SET lock_timeout = '100ms'");
  std::vector<bool> locked;
  LogDates dates_after;
  const RunResult r = runRepair(db, ui, [&] {
    for (const char* w : {"CDocuNro = 2 AND CDocuNroLi = 1", "CDocuNro = 4 AND CDocuNroLi = 3"})
      locked.push_back(lockedAgainst(*other, w));
    dates_after = db.logDates();
  });
  errorHandlerOptions() = saved;
  ASSERT_TRUE(r.reported) << (r.fatal ? *r.fatal : r.other ? *r.other : "no error");
  EXPECT_NE(r.reported->find("malos5.xls"), std::string::npos) << *r.reported;
  EXPECT_TRUE(ui.waits().empty()) << ui.waits().size() << " repeats";
  EXPECT_EQ(locked, (std::vector<bool>{false, false}));
  EXPECT_EQ(dates_after, fixtureBefore(Backend::kPostgres));
}

// A PostgreSQL cluster of the test's own on a free loopback port, made with
// the project's script, so that the test may crash it; KEX_TEST_PG names it
// while the object lives.
class PrivateCluster {
 public:
  PrivateCluster() {
    port_ = std::to_string(freePort());
    run("start");
    std::ifstream env(dir_.path() / "env");
    std::string line;
    std::getline(env, line);  // KEX_TEST_PG='...'
    const auto open = line.find('\'');
    connection_string_ = line.substr(open + 1, line.rfind('\'') - open - 1);
    if (const char* old = std::getenv("KEX_TEST_PG")) saved_ = old;
    setenv("KEX_TEST_PG", connection_string_.c_str(), 1);
  }
  ~PrivateCluster() {
    if (saved_)
      setenv("KEX_TEST_PG", saved_->c_str(), 1);
    else
      unsetenv("KEX_TEST_PG");
    run("stop");
  }
  void start() { run("start"); }
  // The server goes down at once, as in a crash: no backend says goodbye.
  void crash() {
    const std::string pg_ctl = "/usr/lib/postgresql/15/bin/pg_ctl -D " +
                               (dir_.path() / "data").string() + " -m immediate stop >/dev/null";
    EXPECT_EQ(std::system(((getuid() == 0 ? "runuser -u postgres -- " : "") + pg_ctl).c_str()), 0);
  }

 private:
  static int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), n);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
  }
  void run(const std::string& what) {
    const auto script = dataDir().parent_path().parent_path() / "scripts" / "pg-cluster.sh";
    const std::string cmd =
        script.string() + " " + what + " " + dir_.path().string() + " " + port_ + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  TempDir dir_;
  std::string port_;
  std::string connection_string_;
  std::optional<std::string> saved_;
};

// A server that crashes in the middle of the run: the user reads that the
// connection has been lost, as after a fast stop, and nothing is kept.
TEST(RepairRunPostgres, ServerCrashInTheMiddleIsTheLostConnection) {
  KEX_REQUIRE_POSTGRES(cs);
  PrivateCluster cluster;
  LogDates after;
  RunResult r;
  {
    RepairDatabase db(Backend::kPostgres);
    HookUi ui;
    ui.onPoll([&](int n) {
      if (n == 8) cluster.crash();
    });
    r = runRepair(db, ui);
    cluster.start();
    after = db.logDates();
    ASSERT_FALSE(ui.messages().empty());
    const std::string& text = ui.messages().back().box.text;
    EXPECT_NE(text.find("\"The connection has been lost\" Aborting."), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(db.folder() / "malos5.xls"));
  }
  ASSERT_TRUE(r.fatal);
  EXPECT_EQ(after, fixtureBefore(Backend::kPostgres));
}

// PcGetAsoc through the registry, as `kex call` and the suite reach it.
class AssociatedDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    auto cs = postgresConnectionString();
    if (!cs) {
      if (databaseRequired()) FAIL() << "KEX_TEST_PG is not set";
      GTEST_SKIP() << "no PostgreSQL (KEX_TEST_PG)";
    }
    db_ = std::make_unique<RepairDatabase>(Backend::kPostgres);
    auto c = db_->connect();
    c->exec(
        "INSERT INTO CDOCUM VALUES "
        "('ORDC', 500, 10, '2025-05-01', -1, '', 0),"
        "('FC', 100, 10, '2025-07-01', 1, 'ORDC', 500),"
        "('FC', 101, 10, '2025-07-01', 2, 'REMITO', 77),"
        "('FC', 102, 10, '2025-07-01', -1, 'REMITO', 78),"
        "('FC', 103, 10, '2025-07-01', 0, 'ORDCOM', 999),"
        "('FC', 104, 10, '2025-07-01', 3, '', 0)");
    Config::global().set("DefaultDataSource", db_->connectionString());
    data::connectDefaultStore();
  }
  void TearDown() override { data::resetDefaultStore(); }

  // Calls PcGetAsoc with the three results passed in as given.
  std::vector<Value> call(const char* type, int number, int supplier, Value t, Value n, Value s) {
    Args args({Value(type), Value(number), Value(supplier), t, n, s});
    Registry::global().call("PcGetAsoc", args);
    return {args[3], args[4], args[5]};
  }

  std::unique_ptr<RepairDatabase> db_;
};

TEST_F(AssociatedDocument, PurchaseOrderGivesItsStatusEvenNegative) {
  EXPECT_EQ(call("FC", 100, 10, Value("x"), Value(1), Value(9)),
            (std::vector<Value>{Value("ORDC   "), Value(500), Value(-1)}));
}

TEST_F(AssociatedDocument, OtherReferenceGivesTheDocumentsOwnStatus) {
  EXPECT_EQ(call("FC", 101, 10, Value("x"), Value(1), Value(9)),
            (std::vector<Value>{Value("REMITO "), Value(77), Value(2)}));
  int h = -1;
  EXPECT_FALSE(data::isDeclared(data::defaultHandle(), "P36303", h));  // no second query
  EXPECT_EQ(call("FC", 104, 10, Value("x"), Value(1), Value(9)),
            (std::vector<Value>{Value("       "), Value(0), Value(3)}));
}

TEST_F(AssociatedDocument, NegativeStatusReturnsNothingButTheCallersOrderIsLookedUp) {
  EXPECT_EQ(call("FC", 102, 10, Value("x"), Value(1), Value(9)),
            (std::vector<Value>{Value("x"), Value(1), Value(9)}));
  EXPECT_EQ(call("FC", 102, 10, Value("ORDC"), Value(500), Value(9)),
            (std::vector<Value>{Value("ORDC"), Value(500), Value(-1)}));
  // Nor is anything returned for a document that does not exist.
  EXPECT_EQ(call("FC", 999, 10, Value("y"), Value(2), Value(8)),
            (std::vector<Value>{Value("y"), Value(2), Value(8)}));
}

TEST_F(AssociatedDocument, MissingPurchaseOrderKeepsTheDocumentsStatus) {
  EXPECT_EQ(call("FC", 103, 10, Value("x"), Value(1), Value(9)),
            (std::vector<Value>{Value("ORDCOM "), Value(999), Value(0)}));
}

// F1 pressed while the lookup runs opens the procedure's own help topic.
TEST_F(AssociatedDocument, F1OpensItsOwnTopic) {
  TempDir dir;
  const auto previous_dir = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::ofstream("APPHLP.CHM") << "help";
  auto scripted = std::make_unique<ui::ScriptedUi>();
  ui::ScriptedUi& ui = *scripted;
  auto previous_ui = ui::install(std::move(scripted));
  ui.pressKey(ui::kKeyF1);
  call("FC", 101, 10, Value("x"), Value(1), Value(9));
  const std::vector<std::string> opened = ui.opened();
  ui::install(std::move(previous_ui));
  std::filesystem::current_path(previous_dir);
  EXPECT_EQ(opened,
            (std::vector<std::string>{(dir.path() / "APPHLP.CHM").string() + "#PcGetAsoc"}));
}

TEST_F(AssociatedDocument, LeftOutResultsAreFilled) {
  Args args({Value("FC"), Value(100), Value(10)});
  Registry::global().call("pcgetasoc", args);
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[5], Value(-1));
}

}  // namespace
}  // namespace kex::test
