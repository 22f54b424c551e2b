// Speed of the DBF engine on a table of the repair run's shape
// (1,000,000 rows: D, C, N, N, N, N, C, N), each against a baseline in the
// same process:
//   writeDbf            vs. one buffered write() of the same bytes (the limit),
//                       vs. that write to a temporary file renamed over the
//                       old one, and vs. the same with an fsync() before the
//                       rename (the limit of a replacement that a crash cannot
//                       leave empty, which is what writeDbf does)
//   select(condition)   vs. a hand-written loop testing the same bytes
//   Index::build        vs. a stable sort of the same 50-byte keys held side
//                       by side in one block and compared with memcmp
// Each pair of variants runs by turns, round after round, and the median of
// the ratio per round is printed with its range.
// Usage: bench_dbf [--pairs P] [rows] [folder] [write|select|index]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "paired.h"
#include "table/dbf_file.h"
#include "table/dbf_format.h"
#include "table/dbf_writer.h"
#include "table/index.h"

namespace {

using namespace kex;
using namespace kex::table;

const std::vector<Field> kFields = {{"FECHA", 'D', 8, 0},     {"TIPO", 'C', 10, 0},
                                    {"NUMERO", 'N', 10, 0},   {"LINEA", 'N', 5, 0},
                                    {"CANTIDAD", 'N', 12, 3}, {"PRECIO", 'N', 14, 2},
                                    {"DES_PROD", 'C', 40, 0}, {"CODPROD", 'N', 8, 0}};

// Column-wise rows, the way an in-memory table keeps them.
class Columns final : public RowSource, public RowAccessor {
 public:
  explicit Columns(std::size_t n) : n_(n), dates_(n), numbers_(n * 5), tipo_(n * 10), des_(n * 40) {
    unsigned seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (std::size_t i = 0; i < n; ++i) {
      dates_[i] = Date::fromCivil(2025, 7, 1).addDays(static_cast<std::int64_t>(i % 180));
      std::snprintf(&tipo_[i * 10], 11, "%-10s", i % 3 ? "FC001" : "REMI02");
      char d[48];
      std::snprintf(d, sizeof d, "%-40s", ("PRODUCTO " + std::to_string(next() % 5000)).c_str());
      std::memcpy(&des_[i * 40], d, 40);
      numbers_[i * 5 + 0] = static_cast<double>(100000 + i);
      numbers_[i * 5 + 1] = static_cast<double>(i % 40 + 1);
      numbers_[i * 5 + 2] = static_cast<double>(next() % 1000000) / 1000.0;
      numbers_[i * 5 + 3] = static_cast<double>(next() % 10000000) / 100.0 - 20000.0;
      numbers_[i * 5 + 4] = static_cast<double>(next() % 99999);
    }
  }
  std::size_t rowCount() const override { return n_; }
  const RowAccessor& row(std::size_t i) override {
    i_ = i;
    return *this;
  }
  std::string_view text(std::size_t c) const override {
    return c == 1 ? std::string_view(&tipo_[i_ * 10], 10) : std::string_view(&des_[i_ * 40], 40);
  }
  double number(std::size_t c) const override {
    static constexpr int kSlot[] = {0, 0, 0, 1, 2, 3, 0, 4};
    return numbers_[i_ * 5 + static_cast<std::size_t>(kSlot[c])];
  }
  Date date(std::size_t) const override { return dates_[i_]; }
  bool logical(std::size_t) const override { return false; }

 private:
  std::size_t n_, i_ = 0;
  std::vector<Date> dates_;
  std::vector<double> numbers_;
  std::vector<char> tipo_, des_;
};

std::string slurp(const std::filesystem::path& p) {
  std::string s(std::filesystem::file_size(p), '\0');
  const int fd = ::open(p.c_str(), O_RDONLY);
  std::size_t at = 0;
  while (at < s.size()) {
    const ssize_t n = ::read(fd, s.data() + at, s.size() - at);
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return s;
}

// Times `ours` and `base` by turns and prints the median of their ratio.
void compare(const char* what, const char* base_name, int pairs, const std::function<void()>& ours,
             const std::function<void()>& base) {
  kex::bench::Rounds rounds;
  rounds.add("ours", [&] { return kex::bench::timed([&] { return ours(), 0L; }); });
  rounds.add("base", [&] { return kex::bench::timed([&] { return base(), 0L; }); });
  rounds.run(pairs);
  std::printf("%-28s %8.3f s   %-26s %8.3f s   (medians)\n", what, rounds.medianSeconds("ours"),
              base_name, rounds.medianSeconds("base"));
  kex::bench::printRatio(std::string(what) + " / " + base_name, rounds.timeRatio("ours", "base"));
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = kex::bench::takePairs(argc, argv);
  const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  const kex::bench::ScratchFolder scratch("kex-bench-dbf");
  const std::filesystem::path dir = argc > 2 ? argv[2] : scratch.path();
  std::filesystem::create_directories(dir);
  const auto ours = dir / "bench_dbf_ours.dbf";
  const auto raw = dir / "bench_dbf_raw.dbf";
  const std::string only = argc > 3 ? argv[3] : "";
  const auto want = [&](const char* part) { return only.empty() || only == part; };
  Columns data(rows);
  std::printf("rows %zu, fields %zu\n", rows, kFields.size());

  writeDbf(ours, kFields, data);
  const std::string bytes = slurp(ours);
  // Three limits: one write() of the bytes; the same through a temporary
  // file renamed over the old one (what a write that never leaves a
  // half-written file costs at the least); and that with an fsync before
  // the rename, as writeDbf does.
  const auto one_write = [&](const std::filesystem::path& p, bool flush) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        (flush && ::fsync(fd) != 0) || ::close(fd) != 0) {
      std::abort();
    }
  };
  const auto tmp = dir / "bench_dbf_raw.tmp";
  one_write(raw, false);
  std::printf("file %.1f MB\n", static_cast<double>(bytes.size()) / 1e6);
  const auto write_ours = [&] { writeDbf(ours, kFields, data); };
  compare("writeDbf", "one write() of the bytes", pairs, write_ours,
          [&] { one_write(raw, false); });
  compare("writeDbf", "write() + rename over", pairs, write_ours, [&] {
    one_write(tmp, false);
    std::filesystem::rename(tmp, raw);
  });
  compare("writeDbf", "write() + fsync + rename", pairs, write_ours, [&] {
    one_write(tmp, true);
    std::filesystem::rename(tmp, raw);
  });
  {  // Where the time goes: building the records alone, without the file.
    const dbf::Layout layout = dbf::layoutFor(kFields);
    std::vector<char> rec(layout.record_length);
    std::vector<std::size_t> sources(kFields.size());
    for (std::size_t f = 0; f < sources.size(); ++f) sources[f] = f;
    compare(
        "  of which building records", "one write() of the bytes", pairs,
        [&] {
          for (std::size_t r = 0; r < rows; ++r)
            dbf::encodeRecord(layout, sources, data.row(r), rec.data());
        },
        [&] { one_write(raw, false); });
  }
  if (!want("select") && !want("index")) return 0;

  DbfFile t = DbfFile::open(ours, OpenMode::kShared);
  const char* cond = "des_prod = 'PRODUCTO 12' .AND. cantidad > 500";
  std::size_t hits = 0;
  const Expression e = Expression::compileCondition(cond, t.fields());
  std::size_t raw_hits = 0;
  const std::size_t header = 32 + 32 * kFields.size() + 1, reclen = recordLength(kFields);
  const std::size_t off_des = 1 + 8 + 10 + 10 + 5 + 12 + 14, off_cant = 1 + 8 + 10 + 10 + 5;
  compare(
      "select (2 comparisons)", "hand-written loop", pairs, [&] { hits = t.select(e).size(); },
      [&] {
        raw_hits = 0;
        for (std::size_t i = 0; i < rows; ++i) {
          const char* r = bytes.data() + header + i * reclen;
          if (r[0] != '*' && std::memcmp(r + off_des, "PRODUCTO 12", 11) == 0 &&
              dbf::decodeNumber(r + off_cant, 12) > 500) {
            ++raw_hits;
          }
        }
      });
  if (hits != raw_hits) std::printf("MISMATCH %zu %zu\n", hits, raw_hits);
  if (!want("index")) return 0;

  // The fair baseline of an index build: the keys copied side by side into
  // one block of fixed-width entries and sorted stably by memcmp, through an
  // array of their positions.
  constexpr std::size_t kKey = 50;
  compare(
      "Index::build (50-byte key)", "memcmp sort of fixed keys", pairs,
      [&] {
        Index idx(Expression::compile("tipo + des_prod", t.fields()));
        idx.build(t.records());
      },
      [&] {
        std::vector<char> keys(rows * kKey);
        std::vector<std::uint32_t> order(rows);
        for (std::size_t i = 0; i < rows; ++i) {
          const char* r = bytes.data() + header + i * reclen;
          std::memcpy(&keys[i * kKey], r + 9, 10);
          std::memcpy(&keys[i * kKey + 10], r + off_des, 40);
          order[i] = static_cast<std::uint32_t>(i);
        }
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
          return std::memcmp(&keys[a * kKey], &keys[b * kKey], kKey) < 0;
        });
      });

  std::filesystem::remove(ours);
  std::filesystem::remove(raw);
  return 0;
}
