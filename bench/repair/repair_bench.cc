// The repair run on the demo database against its baselines:
//   (a) a plain ODBC loop issuing the run's statements in the run's order,
//       prepared once with bound buffers, with the layer's driver settings
//       (and, on PostgreSQL, its statements planned on the server by name
//       and its server cursor for the document scan);
//   (f) the same loop with the fastest settings that still give the same
//       end state (no savepoint, every result fetched whole, PostgreSQL
//       through the driver's own server-side prepare);
//   (p) PostgreSQL only: the floor, the same statements prepared and sent
//       through libpq, one round trip each, the document scan fetched 100
//       rows at a time as the run's driver cursor fetches it;
//   (b) one set-based UPDATE doing the same repair (the database's limit).
// Every variant runs in a fresh process on a fresh copy of the same
// database, so that its wall time and its peak memory are its own; all must
// leave the lines in the same state. The variants run by turns, round after
// round, and each goal is judged by the median of its ratio per round.
// The memory goal: a run that lists nothing (the second run on a repaired
// copy) takes the same peak memory at a quarter and at four times the size.
//
//   repair_bench [--documents N] [--pairs P] [--sqlite-only | --postgres-only]
//                [--only run|loop|fast|floor|set]
// PostgreSQL is measured when KEX_TEST_PG names the test cluster.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/config.h"
#include "demo_db.h"
#include "libpq_floor.h"
#include "odbc_session.h"
#include "paired.h"
#include "raw_loop.h"
#include "repair/afixcdl1.h"
#include "runtime/ui.h"

namespace {

namespace fs = std::filesystem;
using kex::demo::OdbcSession;

// A user interface that shows nothing and keeps nothing: the benchmark
// measures the run, not a recorder.
class SilentUi : public kex::ui::Ui {
 public:
  void showStatus(std::string_view) override {}
  std::optional<int> pollKey() override { return std::nullopt; }
  std::optional<int> waitKey(std::chrono::milliseconds) override { return std::nullopt; }
  kex::ui::Answer message(const kex::ui::MessageBox& box) override {
    return kex::ui::defaultAnswer(box);
  }
  std::string activeCaption() const override { return "Korvane"; }
  void openMessageWindow(std::string_view) override {}
  void closeMessageWindow() override {}
  bool messageWindowOpen() const override { return false; }
  void browse(const kex::ui::BrowseRequest&) override {}
  std::optional<kex::ui::PrinterChoice> printDialog() override { return std::nullopt; }
  bool printLines(const kex::ui::PrinterChoice&, const std::vector<std::string>&) override {
    return false;
  }
  bool openDocument(const std::string&, std::string_view) override { return false; }
};

std::string withDatabase(std::string cs, const std::string& database) {
  const auto pos = cs.find("Database=");
  if (pos == std::string::npos) return cs + ";Database=" + database + ";";
  const auto end = cs.find(';', pos);
  return cs.replace(pos, (end == std::string::npos ? cs.size() : end) - pos,
                    "Database=" + database);
}

// The state of all lines: how many hold each log date.
std::map<std::string, long> fingerprint(const std::string& cs) {
  OdbcSession db(cs);
  std::map<std::string, long> out;
  for (const auto& row : db.query("SELECT CLogFecha, COUNT(*) FROM CDOCUL GROUP BY CLogFecha"))
    out[row[0].value_or("NULL")] = std::stol(row[1].value_or("0"));
  return out;
}

// The plain loop's settings: as the layer makes its connection, and the
// fastest that still give the same end state.
kex::bench::LoopSettings layerLoop() {
  kex::bench::LoopSettings s;
  s.scan_cursor = true;
  s.server_plans = true;
  return s;
}

kex::bench::LoopSettings fastestLoop(bool sqlite) {
  kex::bench::LoopSettings s;
  // SQLite: results stepped whole at execute, no sync of the journal;
  // PostgreSQL: no savepoints, every result fetched whole, and the
  // driver's own server-side prepare (the extended query protocol).
  s.attributes = sqlite ? "StepAPI=0;SyncPragma=OFF;" : "UseServerSidePrepare=1;Protocol=7.4-0;";
  return s;
}

// The variants, each run in a fresh process: ARGS are the connection
// string, then the run's folder (run) or the database system (fast).
void nameVariants() {
  using Args = const std::vector<std::string>&;
  kex::bench::childVariant("run", [](Args a) -> long {
    kex::Config::global().set("DefaultDataSource", a.at(0));
    fs::current_path(a.at(1));
    kex::ui::install(std::make_unique<SilentUi>());
    return kex::repair::afixCdl1();
  });
  kex::bench::childVariant("loop",
                           [](Args a) { return kex::bench::rawRepairLoop(a.at(0), layerLoop()); });
  kex::bench::childVariant("fast", [](Args a) {
    return kex::bench::rawRepairLoop(a.at(0), fastestLoop(a.at(1) == "SQLite"));
  });
  kex::bench::childVariant("floor", [](Args a) { return kex::bench::libpqRepairFloor(a.at(0)); });
  kex::bench::childVariant("set", [](Args a) { return kex::bench::setBasedRepair(a.at(0)); });
}

// A database system: how to make a demo database, copy it and drop it, by
// name.
struct Backend {
  std::string name;
  std::function<std::string(const std::string&, const kex::demo::DemoOptions&)>
      create;  // returns the connection string of the new database
  std::function<std::string(const std::string& from, const std::string& to)> copy;
  std::function<void(const std::string&)> drop;
};

Backend sqliteBackend(const fs::path& folder) {
  const auto file = [folder](const std::string& db) { return folder / (db + ".db"); };
  return {"SQLite",
          [file](const std::string& db, const kex::demo::DemoOptions& options) {
            const auto cs = kex::demo::sqliteConnection(file(db).string());
            kex::demo::createDemoDatabase(cs, options, true);
            return cs;
          },
          [file](const std::string& from, const std::string& to) {
            fs::copy_file(file(from), file(to), fs::copy_options::overwrite_existing);
            return kex::demo::sqliteConnection(file(to).string());
          },
          [file](const std::string& db) { fs::remove(file(db)); }};
}

Backend postgresBackend(const std::string& cluster) {
  const std::string suffix = "_" + std::to_string(getpid());
  const auto admin = [cluster](const std::string& sql) { OdbcSession(cluster).exec(sql); };
  return {"PostgreSQL",
          [=](const std::string& db, const kex::demo::DemoOptions& options) {
            admin("DROP DATABASE IF EXISTS kb_" + db + suffix + " WITH (FORCE)");
            admin("CREATE DATABASE kb_" + db + suffix + " ENCODING 'LATIN1' TEMPLATE template0");
            const auto cs = withDatabase(cluster, "kb_" + db + suffix);
            kex::demo::createDemoDatabase(cs, options, false);
            OdbcSession(cs).exec("ANALYZE");
            return cs;
          },
          [=](const std::string& from, const std::string& to) {
            admin("CREATE DATABASE kb_" + to + suffix + " TEMPLATE kb_" + from + suffix);
            return withDatabase(cluster, "kb_" + to + suffix);
          },
          [=](const std::string& db) {
            admin("DROP DATABASE IF EXISTS kb_" + db + suffix + " WITH (FORCE)");
          }};
}

// Limits the measure to one variant ("run", "loop", "fast", "floor" or
// "set"; all when empty), for a profiler.
std::string g_only;

struct Variant {
  const char* name;
  const char* label;
};
constexpr Variant kVariants[] = {{"run", "afixcdl1 run"},
                                 {"loop", "(a) plain ODBC loop"},
                                 {"fast", "(f) fastest plain loop"},
                                 {"floor", "(p) libpq floor"},
                                 {"set", "(b) set-based UPDATE"}};

// On SQLite the run and the plain loop differ by a few percent and each
// takes well under a second, so that five rounds on a loaded machine gave a
// median on either side of the goal; this many rounds at least give the
// same verdict run after run.
constexpr int kSqliteLeastPairs = 15;

// The variants by turns on fresh copies of a template of `documents`
// documents; every one must leave the lines in the same state.
void measureTime(const Backend& b, const fs::path& folder, long documents, int pairs) {
  if (b.name == "SQLite") pairs = std::max(pairs, kSqliteLeastPairs);
  kex::demo::DemoOptions options;
  options.documents = static_cast<int>(documents);
  b.create("tpl", options);
  const bool sqlite = b.name == "SQLite";
  std::map<std::string, long> reference;
  kex::bench::Rounds rounds;
  for (const auto& v : kVariants) {
    const std::string name = v.name;
    if ((sqlite && name == "floor") || (!g_only.empty() && g_only != name)) continue;
    rounds.add(name, [&, name] {
      const std::string cs = b.copy("tpl", "run");
      const auto sample =
          kex::bench::inFreshProcess(name, {cs, name == "run" ? folder.string() : b.name});
      const auto state = fingerprint(cs);
      b.drop("run");
      if (reference.empty()) reference = state;
      if (state != reference) throw std::runtime_error(name + " left the lines in another state");
      return sample;
    });
  }
  rounds.run(pairs);
  b.drop("tpl");

  std::printf("%s: %ld documents, %ld lines repaired by the run; median of %d rounds\n",
              b.name.c_str(), documents,
              rounds.samples(g_only.empty() ? "run" : g_only).front().result, pairs);
  std::printf("  %-24s %9s %14s\n", "", "wall s", "peak RSS KiB");
  for (const auto& v : kVariants) {
    if (rounds.samples(v.name).empty()) continue;
    std::printf("  %-24s %9.3f %14ld\n", v.label, rounds.medianSeconds(v.name),
                rounds.medianPeakKib(v.name));
  }
  if (!g_only.empty()) return;
  kex::bench::printRatio("run/(a) wall", rounds.timeRatio("run", "loop"));
  kex::bench::printRatio("run/(f) wall", rounds.timeRatio("run", "fast"));
  if (!sqlite) kex::bench::printRatio("run/(p) wall", rounds.timeRatio("run", "floor"));
  kex::bench::printRatio("run/(b) wall", rounds.timeRatio("run", "set"));
  if (sqlite) {
    kex::bench::printGoal("goal: run/(a), the plain loop", rounds.timeRatio("run", "loop"), 1.05);
  } else {
    kex::bench::printGoal("goal: run/(p), the libpq floor", rounds.timeRatio("run", "floor"), 1.3);
  }
}

// A run that lists nothing (the second run on a repaired copy) at a quarter
// and at four times `documents`: its peak memory must not grow with the
// lines it reads (10% allowed). On SQLite it does not hold yet: the SQLite
// ODBC driver steps a result row by row only for a statement without
// parameters, outside a transaction, while no other statement of the
// connection is stepping; the document scan has its date parameter and runs
// beside the line statements, so the driver reads its whole result at
// execute (valgrind's massif shows it growing with the documents under
// SQLExecute of the scan; SQLite's page cache stays at its 2 MB).
void measureMemory(const Backend& b, const fs::path& folder, long documents, int pairs) {
  kex::bench::Rounds rounds;
  std::map<std::string, long> sizes = {{"small", documents / 4}, {"large", documents * 4}};
  std::map<std::string, std::string> connection;
  for (const auto& [db, count] : sizes) {
    kex::demo::DemoOptions options;
    options.documents = static_cast<int>(count);
    connection[db] = b.create(db, options);
    kex::bench::inFreshProcess("run", {connection[db], folder.string()});  // repairs the copy
    rounds.add(db, [&, db = db] {
      const auto sample = kex::bench::inFreshProcess("run", {connection[db], folder.string()});
      if (sample.result != 0) throw std::runtime_error("the second run listed lines");
      return sample;
    });
  }
  rounds.run(pairs);
  for (const auto& [db, count] : sizes) b.drop(db);
  std::printf("  a run listing nothing, peak RSS KiB (median): %ld at %ld documents, %ld at %ld\n",
              rounds.medianPeakKib("small"), sizes["small"], rounds.medianPeakKib("large"),
              sizes["large"]);
  kex::bench::printGoal("goal: its peak memory at " + std::to_string(sizes["large"]) + " / at " +
                            std::to_string(sizes["small"]),
                        rounds.memoryRatio("large", "small"), 1.1);
}

void measure(const Backend& b, const fs::path& folder, long documents, int pairs) {
  measureTime(b, folder, documents, pairs);
  if (g_only.empty()) measureMemory(b, folder, documents, pairs);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  nameVariants();
  if (const int rc = kex::bench::runChildIfAsked(argc, argv); rc >= 0) return rc;
  const int pairs = kex::bench::takePairs(argc, argv);
  long documents = 20000;
  bool sqlite = true;
  bool postgres = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--documents" && i + 1 < argc) {
      documents = std::max(4L, std::atol(argv[++i]));
    } else if (a == "--only" && i + 1 < argc) {
      g_only = argv[++i];
    } else if (a == "--sqlite-only") {
      postgres = false;
    } else if (a == "--postgres-only") {
      sqlite = false;
    } else {
      std::cerr << "usage: repair_bench [--documents N] [--pairs P] [--sqlite-only | "
                   "--postgres-only] [--only run|loop|fast|floor|set]\n";
      return 2;
    }
  }
  const kex::bench::ScratchFolder folder("kex-repair-bench");
  try {
    if (sqlite) measure(sqliteBackend(folder.path()), folder.path(), documents, pairs);
    const char* pg = std::getenv("KEX_TEST_PG");
    if (postgres && pg && *pg) measure(postgresBackend(pg), folder.path(), documents, pairs);
  } catch (const std::exception& e) {
    std::cerr << "repair_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
