// The repair run on the demo database against its baselines, in one
// process run:
//   (a) a plain ODBC loop issuing the run's statements in the run's order,
//       prepared once with bound buffers, with the layer's driver settings
//       (and, on PostgreSQL, its statements planned on the server by name
//       and its server cursor for the document scan);
//   (f) the same loop with the fastest settings that still give the same
//       end state (no savepoint, every result fetched whole, PostgreSQL
//       through the driver's own server-side prepare);
//   (p) PostgreSQL only: the floor, the same statements prepared and sent
//       through libpq, one round trip each;
//   (b) one set-based UPDATE doing the same repair (the database's limit).
// Each variant runs in a child process on a fresh copy of the same database,
// so that its wall time and its peak memory are its own; all must leave the
// lines in the same state. Prints the times, the ratios and the goals, and
// the peak RSS; the run's peak RSS on a database a quarter the size shows
// whether memory grows with the lines read.
//
//   repair_bench [--documents N] [--repeat R] [--sqlite-only | --postgres-only]
//                [--only run|loop|fast|floor|set]
// PostgreSQL is measured when KEX_TEST_PG names the test cluster.
#include <sys/resource.h>
#include <sys/wait.h>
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

struct Measure {
  double seconds = 0;      // wall time
  double cpu_seconds = 0;  // the child's own user + system time

  long peak_rss_kb = 0;
  long result = 0;
};

// Runs `work` in a child process; its result travels through a pipe.
Measure inChild(const std::function<long()>& work) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    long r = -1;
    try {
      r = work();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "variant failed: %s\n", e.what());
    }
    const ssize_t n = write(fds[1], &r, sizeof r);
    _exit(n == sizeof r && r >= 0 ? 0 : 1);
  }
  close(fds[1]);
  Measure m;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peak_rss_kb = usage.ru_maxrss;
  m.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (read(fds[0], &m.result, sizeof m.result) != sizeof m.result) m.result = -1;
  close(fds[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("variant failed");
  return m;
}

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

// A backend: how to make a fresh copy of the template database.
struct Backend {
  std::string name;
  std::function<std::string()> fresh;  // returns the connection string of a new copy
  std::function<void()> drop;          // drops the last copy
};

Measure runProgram(const std::string& cs, const fs::path& folder) {
  return inChild([&] {
    kex::Config::global().set("DefaultDataSource", cs);
    fs::current_path(folder);
    kex::ui::install(std::make_unique<SilentUi>());
    return kex::repair::afixCdl1();
  });
}

// The wall time of a variant that --only left out.
constexpr double kNotMeasured = 1e30;

struct Best {
  Measure run{kNotMeasured}, loop{kNotMeasured}, fast{kNotMeasured}, floor{kNotMeasured},
      set{kNotMeasured};
  Measure again{kNotMeasured};  // the run once more on its own result: every line read, none listed
};

// Limits the measure to one variant ("run", "loop", "fast", "floor" or
// "set"; all when empty), for a profiler.
std::string g_only;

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

Best measure(const Backend& b, const fs::path& folder, int repeat) {
  Best best;
  const bool sqlite = b.name == "SQLite";
  std::map<std::string, long> reference;
  auto keep = [](Measure& into, const Measure& m) {
    into.peak_rss_kb = std::max(into.peak_rss_kb, m.peak_rss_kb);
    if (m.seconds < into.seconds) {
      into.seconds = m.seconds;
      into.result = m.result;
    }
    if (into.cpu_seconds == 0 || m.cpu_seconds < into.cpu_seconds) into.cpu_seconds = m.cpu_seconds;
  };
  auto check = [&](const std::string& cs, const char* what) {
    const auto state = fingerprint(cs);
    if (reference.empty()) reference = state;
    if (state != reference) {
      std::cerr << b.name << ": " << what << " left the lines in another state\n";
      std::exit(1);
    }
  };
  for (int i = 0; i < repeat; ++i) {
    std::string cs;
    if (g_only.empty() || g_only == "run") {
      cs = b.fresh();
      keep(best.run, runProgram(cs, folder));
      check(cs, "the run");
      keep(best.again, runProgram(cs, folder));
      check(cs, "the second run");
      b.drop();
    }
    if (g_only.empty() || g_only == "loop") {
      cs = b.fresh();
      keep(best.loop, inChild([&] { return kex::bench::rawRepairLoop(cs, layerLoop()); }));
      check(cs, "the plain loop");
      b.drop();
    }
    if (g_only.empty() || g_only == "fast") {
      cs = b.fresh();
      keep(best.fast, inChild([&] { return kex::bench::rawRepairLoop(cs, fastestLoop(sqlite)); }));
      check(cs, "the fastest plain loop");
      b.drop();
    }
    if (!sqlite && (g_only.empty() || g_only == "floor")) {
      cs = b.fresh();
      keep(best.floor, inChild([&] { return kex::bench::libpqRepairFloor(cs); }));
      check(cs, "the libpq floor");
      b.drop();
    }
    if (g_only.empty() || g_only == "set") {
      cs = b.fresh();
      keep(best.set, inChild([&] { return kex::bench::setBasedRepair(cs); }));
      check(cs, "the set-based update");
      b.drop();
    }
  }
  return best;
}

// The run's peak memory on the quarter-size database: first run and second
// run (every line read, nothing listed).
struct Quarter {
  Measure run, again;
};

Quarter runQuarter(const std::string& cs, const fs::path& folder) {
  Quarter q;
  q.run = runProgram(cs, folder);
  q.again = runProgram(cs, folder);
  return q;
}

void report(const std::string& name, long documents, long lines, const Best& m,
            const Quarter& quarter) {
  std::printf("%s: %ld documents, %ld lines, %ld repaired (loop %ld); best of the repeats\n",
              name.c_str(), documents, lines, m.run.result, m.loop.result);
  std::printf("  %-22s %9s %9s %14s\n", "", "wall s", "own cpu s", "peak RSS KiB");
  const auto measured = [](const Measure& x) { return x.seconds < kNotMeasured; };
  const auto row = [&](const char* what, const Measure& x) {
    if (!measured(x)) {
      std::printf("  %-22s %9s\n", what, "-");
      return;
    }
    std::printf("  %-22s %9.3f %9.3f %14ld\n", what, x.seconds, x.cpu_seconds, x.peak_rss_kb);
  };
  row("afixcdl1 run", m.run);
  row("(a) plain ODBC loop", m.loop);
  row("(f) fastest plain loop", m.fast);
  if (measured(m.floor)) row("(p) libpq floor", m.floor);
  row("(b) set-based UPDATE", m.set);
  const auto ratio = [&](const char* what, const Measure& base) {
    if (measured(m.run) && measured(base))
      std::printf("  ratio run/%s: %.2f wall, %.2f own cpu\n", what, m.run.seconds / base.seconds,
                  m.run.cpu_seconds / base.cpu_seconds);
  };
  ratio("(a)", m.loop);
  ratio("(f)", m.fast);
  ratio("(p)", m.floor);
  if (measured(m.run) && measured(m.set))
    std::printf("  ratio run/(b): %.1f wall\n", m.run.seconds / m.set.seconds);
  // The goals.
  const bool postgres = name == "PostgreSQL";
  const Measure& goal_base = postgres ? m.floor : m.loop;
  const double goal = postgres ? 1.3 : 1.05;
  if (measured(m.run) && measured(goal_base)) {
    const double r = m.run.seconds / goal_base.seconds;
    std::printf("  goal: run at most %.2f times %s: %.2f, %s\n", goal,
                postgres ? "the libpq floor (p)" : "the plain loop (a)", r,
                r <= goal ? "met" : "NOT met");
  }
  std::printf("  afixcdl1 peak RSS KiB       %8s %8s\n", "all", "quarter");
  std::printf("    first run (lines listed)  %8ld %8ld   (%ld and %ld repaired)\n",
              m.run.peak_rss_kb, quarter.run.peak_rss_kb, m.run.result, quarter.run.result);
  std::printf("    second run (none listed)  %8ld %8ld   (%ld and %ld repaired)\n",
              m.again.peak_rss_kb, quarter.again.peak_rss_kb, m.again.result, quarter.again.result);
  if (quarter.again.peak_rss_kb > 0) {
    // Bounded by what it lists: reading four times the lines and listing
    // none must not take more memory (10% allowed for noise).
    const double grow =
        static_cast<double>(m.again.peak_rss_kb) / static_cast<double>(quarter.again.peak_rss_kb);
    std::printf(
        "  goal: memory of a run listing nothing the same at four times the size: %.2f, %s\n", grow,
        grow <= 1.1 ? "met" : "NOT met");
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  long documents = 20000;
  int repeat = 3;
  bool sqlite = true;
  bool postgres = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--documents" && i + 1 < argc) {
      documents = std::atol(argv[++i]);
    } else if (a == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--only" && i + 1 < argc) {
      g_only = argv[++i];
    } else if (a == "--sqlite-only") {
      postgres = false;
    } else if (a == "--postgres-only") {
      sqlite = false;
    } else {
      std::cerr << "usage: repair_bench [--documents N] [--repeat R] [--sqlite-only | "
                   "--postgres-only] [--only run|loop|fast|floor|set]\n";
      return 2;
    }
  }
  const fs::path folder =
      fs::temp_directory_path() / ("kex-repair-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  kex::demo::DemoOptions options;
  options.documents = static_cast<int>(documents);
  kex::demo::DemoOptions quarter_options = options;
  quarter_options.documents = static_cast<int>(documents / 4);

  try {
    if (sqlite) {
      const fs::path tpl = folder / "template.db", quarter = folder / "quarter.db",
                     run = folder / "run.db";
      const auto s =
          kex::demo::createDemoDatabase(kex::demo::sqliteConnection(tpl.string()), options, true);
      kex::demo::createDemoDatabase(kex::demo::sqliteConnection(quarter.string()), quarter_options,
                                    true);
      Backend b{"SQLite",
                [&] {
                  fs::copy_file(tpl, run, fs::copy_options::overwrite_existing);
                  return kex::demo::sqliteConnection(run.string());
                },
                [&] { fs::remove(run); }};
      const Best m = measure(b, folder, repeat);
      fs::copy_file(quarter, run, fs::copy_options::overwrite_existing);
      const Quarter q = runQuarter(kex::demo::sqliteConnection(run.string()), folder);
      report(b.name, s.documents, s.lines, m, q);
    }
    const char* pg = std::getenv("KEX_TEST_PG");
    if (postgres && pg && *pg) {
      const std::string cluster = pg;
      const std::string suffix = std::to_string(getpid());
      const std::string tpl = "kb_tpl_" + suffix, quarter = "kb_q_" + suffix,
                        run = "kb_run_" + suffix;
      auto admin = [&](const std::string& sql) { OdbcSession(cluster).exec(sql); };
      for (const auto& name : {tpl, quarter}) {
        admin("DROP DATABASE IF EXISTS " + name);
        admin("CREATE DATABASE " + name + " ENCODING 'LATIN1' TEMPLATE template0");
      }
      const auto s = kex::demo::createDemoDatabase(withDatabase(cluster, tpl), options, false);
      kex::demo::createDemoDatabase(withDatabase(cluster, quarter), quarter_options, false);
      OdbcSession(withDatabase(cluster, tpl)).exec("ANALYZE");
      OdbcSession(withDatabase(cluster, quarter)).exec("ANALYZE");
      Backend b{"PostgreSQL",
                [&] {
                  admin("CREATE DATABASE " + run + " TEMPLATE " + tpl);
                  return withDatabase(cluster, run);
                },
                [&] { admin("DROP DATABASE IF EXISTS " + run + " WITH (FORCE)"); }};
      const Best m = measure(b, folder, repeat);
      admin("CREATE DATABASE " + run + " TEMPLATE " + quarter);
      const Quarter q = runQuarter(withDatabase(cluster, run), folder);
      b.drop();
      for (const auto& name : {tpl, quarter}) admin("DROP DATABASE IF EXISTS " + name);
      report(b.name, s.documents, s.lines, m, q);
    }
  } catch (const std::exception& e) {
    std::cerr << "repair_bench: " << e.what() << "\n";
    fs::remove_all(folder);
    return 1;
  }
  fs::remove_all(folder);
  return 0;
}
