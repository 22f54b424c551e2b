// The built afixcdl1 program, run in the terminal as a user runs it: its
// options, its exit statuses and its trial run, on the repair fixture's
// database (SQLite, or PostgreSQL when built with AFIXCDL1_BACKEND_POSTGRES).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "repair/repair_fixture.h"
#include "support/test_support.h"

namespace kex::test {
namespace {

#ifdef AFIXCDL1_BACKEND_POSTGRES
constexpr Backend kBackend = Backend::kPostgres;
#define REQUIRE_BACKEND() KEX_REQUIRE_POSTGRES(cluster_)
#else
constexpr Backend kBackend = Backend::kSqlite;
#define REQUIRE_BACKEND() (void)0
#endif

std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

struct Outcome {
  int status = -1;
  std::string err;  // the terminal run writes everything to standard error
};

// Runs afixcdl1 in the folder with the arguments, in the terminal, no keys,
// an empty settings file and no data-source setting of the machine's.
Outcome afixcdl1(const std::filesystem::path& folder, const std::string& arguments,
                 const std::string& environment = "") {
  Outcome o;
  const std::filesystem::path err = folder / "stderr.txt";
  const std::filesystem::path settings = folder / "empty.conf";
  std::ofstream{settings};
  std::string out;
  o.status =
      runCommand("cd " + shellQuoted(folder.string()) +
                     " && env -u DISPLAY -u WAYLAND_DISPLAY -u KORVANE_DEFAULTDATASOURCE "
                     "-u KORVANE_DEFAULTUSER -u KORVANE_DEFAULTPASSWORD "
                     "KORVANE_CONF=" +
                     shellQuoted(settings.string()) + " " + environment + " " AFIXCDL1_PATH " " +
                     arguments + " </dev/null 2>" + shellQuoted(err.string()),
                 &out);
  o.err = readFile(err) + out;
  std::filesystem::remove(err);
  return o;
}

// The options that point the run at the fixture's database: on PostgreSQL
// the connection string without its password, which goes in the
// environment (never on the command line).
struct Target {
  std::string arguments;
  std::string environment;
};

Target targetOf(const RepairDatabase& db) {
  if (db.backend() == Backend::kSqlite) return {};  // korvane.db in the folder: the default
  std::string cs = db.connectionString();
  std::string password;
  const std::size_t at = cs.find("Pwd=");
  if (at != std::string::npos) {
    const std::size_t end = cs.find(';', at);
    password = cs.substr(at + 4, end - at - 4);
    cs.erase(at, end - at + 1);
  }
  return {"--data-source " + shellQuoted(cs), "KORVANE_DEFAULTPASSWORD=" + shellQuoted(password)};
}

TEST(Afixcdl1Command, HelpVersionAndAWrongCommandLine) {
  TempDir dir;
  std::string out;
  ASSERT_EQ(runCommand(AFIXCDL1_PATH " --help </dev/null", &out), 0);
  EXPECT_TRUE(out.starts_with("Usage: afixcdl1 [OPTION]...\n")) << out;
  for (const char* listed : {"--console", "--dry-run", "--output=DIR", "--data-source=TEXT",
                             "--help", "--version", "DefaultDataSource", "DefaultPassword",
                             "  1   stopped by the user", "  64  a wrong command line"}) {
    EXPECT_NE(out.find(listed), std::string::npos) << listed;
  }
  ASSERT_EQ(runCommand(AFIXCDL1_PATH " --version </dev/null", &out), 0);
  EXPECT_EQ(out, "afixcdl1 (Korvane) " KEX_VERSION "\n");

  // Each refused before anything runs: the reason, the usage, status 64.
  const struct {
    const char* arguments;
    const char* reason;
  } wrong[] = {
      {"--frobnicate", "unrecognized option '--frobnicate'"},
      {"-x", "invalid option -- 'x'"},
      {"--output", "option '--output' requires an argument"},
      {"--console extra", "unexpected argument 'extra'"},
      {"--data-source 'Driver=SQLite3;Database=k.db;PWD=secreto;'",
       "a password does not go on the command line"},
      {"--data-source 'DSN=suite;Password=secreto'", "a password does not go on the command line"},
      {"--data-source 'DSN=suite;Pqopt={password=secreto}'",
       "a password does not go on the command line"},
      {"--data-source ''", "--data-source needs a text"},
  };
  for (const auto& w : wrong) {
    SCOPED_TRACE(w.arguments);
    const Outcome o = afixcdl1(dir.path(), w.arguments);
    EXPECT_EQ(o.status, 64);
    EXPECT_NE(o.err.find(w.reason), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("Try 'afixcdl1 --help' for more information."), std::string::npos);
    EXPECT_EQ(o.err.find("secreto"), std::string::npos) << "the password was shown";
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "korvane.db")) << "a refused command line ran";
}

TEST(Afixcdl1Command, AnOutputFolderThatCannotTakeTheListStopsBeforeTheRun) {
  REQUIRE_BACKEND();
  RepairDatabase db(kBackend);
  const Target target = targetOf(db);
  std::ofstream(db.folder() / "plain-file") << "x";
  for (const char* folder : {"missing", "plain-file"}) {
    SCOPED_TRACE(folder);
    const Outcome o =
        afixcdl1(db.folder(), "--console --output " + std::string(folder) + " " + target.arguments,
                 target.environment);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("'" + std::string(folder) + "' is not a folder"), std::string::npos)
        << o.err;
  }
  EXPECT_EQ(db.logDates(), fixtureBefore(kBackend));
}

// The trial run does all that a run does and keeps nothing; a real run
// afterwards repairs the same lines and lists them the same way.
TEST(Afixcdl1Command, ADryRunListsTheRepairsAndLeavesTheDatabaseAsItWas) {
  REQUIRE_BACKEND();
  RepairDatabase db(kBackend);
  const Target target = targetOf(db);
  const std::filesystem::path trial = db.folder() / "trial";
  const std::filesystem::path real = db.folder() / "real";
  std::filesystem::create_directories(trial);
  std::filesystem::create_directories(real);

  const Outcome dry = afixcdl1(
      db.folder(), "--console --dry-run --output=trial " + target.arguments, target.environment);
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.err.find("Malos:        7\nPrueba: no se guard\xC3\xB3 ning\xC3\xBAn cambio."),
            std::string::npos)
      << dry.err;
  ASSERT_TRUE(std::filesystem::exists(trial / "malos5.xls"));
  EXPECT_FALSE(std::filesystem::exists(db.folder() / "malos5.xls"));
  EXPECT_EQ(db.logDates(), fixtureBefore(kBackend));  // read by a connection of our own

  const Outcome run =
      afixcdl1(db.folder(), "--console --output real " + target.arguments, target.environment);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Malos:        7"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Prueba"), std::string::npos);
  EXPECT_EQ(db.logDates(), fixtureAfterFullRun(kBackend));
  EXPECT_EQ(readFile(real / "malos5.xls"), readFile(trial / "malos5.xls"));
}

TEST(Afixcdl1Command, TheDataSourceOptionGoesOverTheSettings) {
  REQUIRE_BACKEND();
  RepairDatabase db(kBackend);
  std::string data_source = "--data-source " + shellQuoted(db.connectionString());
  Target target = targetOf(db);
  if (kBackend == Backend::kPostgres) data_source = target.arguments;
  // The setting names a database that does not exist; the option wins.
  const Outcome o = afixcdl1(db.folder(), "--console --dry-run " + data_source,
                             target.environment +
                                 " KORVANE_DEFAULTDATASOURCE='Driver=SQLite3;Database=/nonexistent/"
                                 "x.db;'");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("Malos:        7"), std::string::npos) << o.err;
}

TEST(Afixcdl1Command, AFatalDatabaseErrorExitsWithTwoAndKeepsNothing) {
  REQUIRE_BACKEND();
  FixtureOptions options;
  options.trap_on_d7 = true;
  RepairDatabase db(kBackend, options);
  const Target target = targetOf(db);
  const Outcome o = afixcdl1(db.folder(), "--console " + target.arguments, target.environment);
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_EQ(o.err.find("Malos:"), std::string::npos) << o.err;
  EXPECT_FALSE(std::filesystem::exists(db.folder() / "malos5.xls"));
  EXPECT_EQ(db.logDates(), fixtureBefore(kBackend));
}

}  // namespace
}  // namespace kex::test
