// The work table at the repair run's layout (D, C 7, N 7, N 6, N 3, N 15,
// C 30, N 10.3): filled with xappe/xreplace and exported, against the
// physical limit and against SheetJS, all measured in this run.
//
//   bench_worktable [--pairs P] [ROWS [SHEET_ROWS]]   (defaults 1000000 and 16000)
//
// Ratios printed, each the median of one ratio per round of the variants
// run by turns:
//   - TXT, DBF, XLS (BIFF2), XL5 (BIFF5) and WK1 export time / the time of
//     writing the same bytes with one write, fsync and rename (what the
//     export's safe replacement costs at least); goal <= 3 (the sheets,
//     a few megabytes, written kSheetWrites times in each sample);
//   - SheetJS time / our time for XLS, XL5 and WK1; goal >= 5 (WK1 holds at
//     most 8191 data rows, so its table is cut to that);
//   - the filled table's memory / its raw data size; goal <= 2;
//   - an index kept up to date while a report seeks and appends by turns /
//     the same rows appended first and indexed once.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "paired.h"
#include "worktable/export.h"
#include "worktable/work_session.h"

namespace {

namespace fs = std::filesystem;
using kex::Value;
using kex::worktable::WorkSession;
using Clock = std::chrono::steady_clock;

constexpr int kSheetWrites = 20;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

const kex::Date kBase = kex::Date::fromCivil(2025, 7, 1);

void declare() {
  auto& s = WorkSession::global();
  s.use();
  s.begin();
  s.newAttribute("fecha", "D", 8);
  s.newAttribute("tipo", "C", 7);
  s.newAttribute("numero", "N", 7);
  s.newAttribute("linea", "N", 6);
  s.newAttribute("cant", "N", 3);
  s.newAttribute("producto", "N", 15);
  s.newAttribute("descrip", "C", 30);
  s.newAttribute("importe", "N", 10, 3);
  s.end();
}

// Row i, the same in sheetjs_write.js.
void fill(std::size_t rows) {
  auto& s = WorkSession::global();
  char tipo[16];
  for (std::size_t i = 0; i < rows; ++i) {
    s.append();
    s.replace("fecha", Value(kBase.addDays(static_cast<long>(i % 365))));
    std::snprintf(tipo, sizeof tipo, "FC%05zu", i % 100000);
    s.replace("tipo", Value(tipo));
    s.replace("numero", Value(static_cast<double>(i % 10000000)));
    s.replace("linea", Value(static_cast<double>(i % 1000000)));
    s.replace("cant", Value(static_cast<double>(i % 1000)));
    s.replace("producto", Value(static_cast<double>(i * 7)));
    s.replace("descrip", Value("PRODUCTO " + std::to_string(i)));
    s.replace("importe", Value(static_cast<double>(i % 100000) / 7));
  }
}

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

long exportTable(const fs::path& file, const char* code) {
  kex::worktable::exportWorkTable(file.string(), code);
  return 0;
}

// The limit: the same bytes with one write, close and rename, and with an
// fsync before the close when the export syncs too.
long writeOnce(const fs::path& file, const std::string& bytes, bool sync) {
  const fs::path tmp = file.string() + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      (sync && ::fsync(fd) != 0) || ::close(fd) != 0) {
    std::perror("one write");
    std::exit(1);
  }
  fs::rename(tmp, file);
  return 0;
}

// Our export of `code` against the same bytes written with fsync and rename
// (the goal) and without the fsync (printed beside it), by turns. Each
// sample does the work `times` times over: a sheet of a few megabytes is
// written in milliseconds, where one slow fsync or a busy moment of the
// machine would decide a round.
void againstOneWrite(const fs::path& dir, const char* code, int pairs, int times) {
  const fs::path ours = dir / (std::string("bench.") + code);
  std::string bytes;
  auto repeated = [times](const std::function<long()>& work) {
    return kex::bench::timed([&] {
      for (int i = 0; i < times; ++i) work();
      return 0L;
    });
  };
  kex::bench::Rounds rounds;
  rounds.add("ours", [&] {
    const auto s = repeated([&] { return exportTable(ours, code); });
    if (bytes.empty()) bytes = slurp(ours);
    return s;
  });
  rounds.add("durable",
             [&] { return repeated([&] { return writeOnce(dir / "limit.sync", bytes, true); }); });
  rounds.add("cached", [&] {
    return repeated([&] { return writeOnce(dir / "limit.cache", bytes, false); });
  });
  rounds.run(pairs);
  std::printf(
      "%s: %.3f s for %.1f MB; one write of the same bytes: %.3f s with fsync, "
      "%.3f s without (medians of %d writes each)\n",
      code, rounds.medianSeconds("ours") / times, static_cast<double>(bytes.size()) / 1e6,
      rounds.medianSeconds("durable") / times, rounds.medianSeconds("cached") / times, times);
  kex::bench::printGoal(std::string(code) + " / one write with fsync and rename",
                        rounds.timeRatio("ours", "durable"), 3);
  kex::bench::printRatio(std::string(code) + " / one write without fsync",
                         rounds.timeRatio("ours", "cached"));
}

// Runs the SheetJS script; milliseconds per book type.
std::map<std::string, double> sheetjs(std::size_t rows, std::size_t wk1_rows, const fs::path& dir) {
  std::map<std::string, double> out;
  // The npm readers' folder of scripts/install-deps.sh.
  const char* readers = std::getenv("KEX_READERS_DIR");
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const std::string modules =
      (readers && *readers ? std::string(readers)
       : cache && *cache   ? std::string(cache) + "/kex-readers"
                           : std::string(home ? home : "") + "/.cache/kex-readers") +
      "/node/node_modules";
  const std::string cmd = "NODE_PATH=" + modules + " node " KEX_SHEETJS_SCRIPT " " +
                          std::to_string(rows) + " " + std::to_string(wk1_rows) + " '" +
                          dir.string() + "'";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char type[32];
  double ms = 0;
  while (std::fscanf(p, "%31s %lf", type, &ms) == 2) out[type] = ms;
  ::pclose(p);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = kex::bench::takePairs(argc, argv);
  const std::size_t rows = argc > 1 ? std::stoul(argv[1]) : 1000000;
  const std::size_t sheet_rows = argc > 2 ? std::stoul(argv[2]) : 16000;
  const std::size_t wk1_rows = std::min<std::size_t>(sheet_rows, 8191);
  const kex::bench::ScratchFolder scratch("kex-bench-worktable");
  const fs::path dir = scratch.path();

  declare();
  auto start = Clock::now();
  fill(rows);
  const double fill_s = secondsSince(start);
  const auto& table = *WorkSession::global().table();
  const double raw = static_cast<double>(table.rawBytes());
  const double dbf_record = 1 + 8 + 7 + 7 + 6 + 3 + 15 + 30 + 10;
  std::printf("fill %zu rows with xappe/xreplace: %.3f s (%.0f ns per row)\n", rows, fill_s,
              fill_s * 1e9 / static_cast<double>(rows));
  std::printf("memory: %.1f MB held, %.1f MB raw cells, %.1f MB as DBF records\n",
              static_cast<double>(table.memoryBytes()) / 1e6, raw / 1e6,
              dbf_record * static_cast<double>(rows) / 1e6);
  std::printf("RATIO memory / raw data: %.2f (goal <= 2)\n",
              static_cast<double>(table.memoryBytes()) / raw);

  // Both writers sync their temporary file before the rename, so the goal
  // is against the durable limit; the page-cache one is printed beside it.
  for (const char* code : {"TXT", "DBF"}) againstOneWrite(dir, code, pairs, 1);

  // An index kept while rows come in: a report that adds up per key seeks
  // each key and appends the missing ones, against appending the same rows
  // and building the index once.
  {
    const std::size_t keys = std::min<std::size_t>(rows, 100000);
    char key[32];
    auto keyOf = [&](std::size_t i) {
      std::snprintf(key, sizeof key, "K%08zu", i * 7919 % keys);
      return Value(key);
    };
    auto& s = WorkSession::global();
    kex::bench::Rounds rounds;
    rounds.add("kept", [&] {
      declare();
      s.indexOn("descrip", false);
      return kex::bench::timed([&] {
        for (std::size_t i = 0; i < 2 * keys; ++i) {
          if (!s.seek(keyOf(i))) {
            s.append();
            s.replace("descrip", keyOf(i));
          }
          s.addReplace("importe", Value(1.0));
        }
        return 0L;
      });
    });
    rounds.add("once", [&] {
      declare();
      return kex::bench::timed([&] {
        for (std::size_t i = 0; i < keys; ++i) {
          s.append();
          s.replace("descrip", keyOf(i));
        }
        s.indexOn("descrip", false);
        return 0L;
      });
    });
    rounds.run(pairs);
    std::printf(
        "index kept over %zu seeks and %zu appends: %.3f s; appends then one index: "
        "%.3f s (medians)\n",
        2 * keys, keys, rounds.medianSeconds("kept"), rounds.medianSeconds("once"));
    kex::bench::printRatio("kept index / built once", rounds.timeRatio("kept", "once"));
  }

  struct Sheet {
    const char* code;
    const char* book_type;
    std::size_t rows;
  } sheets[] = {
      {"XLS", "biff2", sheet_rows}, {"XL5", "biff5", sheet_rows}, {"WK1", "wk1", wk1_rows}};
  // SheetJS writes all three books in one run of its script; each round
  // runs it once and our three exports once.
  std::map<std::string, kex::bench::Ratios> against_sheetjs;
  std::map<std::string, std::vector<double>> ours_ms, theirs_ms;
  for (int round = 0; round < pairs; ++round) {
    const auto js = sheetjs(sheet_rows, wk1_rows, dir);
    for (const auto& sh : sheets) {
      declare();
      fill(sh.rows);
      const auto t = kex::bench::timed(
          [&] { return exportTable(dir / (std::string("bench.") + sh.code), sh.code); });
      ours_ms[sh.code].push_back(t.seconds * 1e3);
      const auto it = js.find(sh.book_type);
      if (it == js.end()) continue;
      theirs_ms[sh.code].push_back(it->second);
      against_sheetjs[sh.code].values.push_back(it->second / (t.seconds * 1e3));
    }
  }
  for (const auto& sh : sheets) {
    kex::bench::Ratios ours{ours_ms[sh.code]};
    if (against_sheetjs[sh.code].values.empty()) {
      std::printf("%s: %.1f ms for %zu rows (median); SheetJS did not run\n", sh.code,
                  ours.median(), sh.rows);
    } else {
      std::printf("%s: %.1f ms for %zu rows; SheetJS %.1f ms (medians)\n", sh.code, ours.median(),
                  sh.rows, kex::bench::Ratios{theirs_ms[sh.code]}.median());
      kex::bench::printGoalAtLeast(std::string("SheetJS / ours ") + sh.code,
                                   against_sheetjs[sh.code], 5);
    }
    // The same table exported against its bytes written once.
    declare();
    fill(sh.rows);
    againstOneWrite(dir, sh.code, pairs, kSheetWrites);
  }
  WorkSession::global().use();
  return 0;
}
