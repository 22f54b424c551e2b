// The report workbook of the spreadsheet export ("MSE") for a work table of
// ROWS rows by 8 columns with a totals row and two pivot tables, against
// peers measured in this run writing the same cells and styles (headings,
// number and date formats, alignment, the last row's line, the SUBTOTAL
// formulas, frozen panes, autofilter, the name rango_tabla):
//   - openpyxl (write-only mode), which cannot write pivot tables;
//   - libxlsxwriter in its constant-memory mode, when it is installed.
//
//   report_bench [--pairs P] [ROWS]   (default 100000; KEX_BENCH_KEEP=1 keeps the files)
//
// The writers run by turns, round after round, and every ratio printed is
// the median of one ratio per round. Ours deflates its large parts at level 1
// and libxlsxwriter everything at level 6 (zlib's default), so the two are
// compared at one level (both at 1, both at 6: this benchmark sets the level
// zlib is asked for) and also as each writes by default:
//   - ours with two pivot tables / libxlsxwriter's data sheet alone, at the
//     same level (goal <= 0.6);
//   - ours / libxlsxwriter for the same cells (goal <= 1.5);
//   - openpyxl time / ours for the same cells (goal >= 10);
//   - the memory the export takes beyond the filled table (peak resident
//     size during the export minus before it) / the table's raw size
//     (goal <= 2), for the workbook with its pivot tables.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "paired.h"
#include "report/pivot_declarations.h"
#include "report/report_export.h"
#include "worktable/work_session.h"

#ifdef KEX_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif
#include <zlib.h>

// The deflate level every writer in this process gets from zlib: negative
// leaves each writer's own. Both writers reach zlib through its shared
// library, so this definition, exported from the program, stands in for
// zlib's and passes the call on with the level set.
namespace {
int g_deflate_level = -1;
}

extern "C" int deflateInit2_(z_streamp strm, int level, int method, int window_bits, int mem_level,
                             int strategy, const char* version, int stream_size) {
  using Init = int (*)(z_streamp, int, int, int, int, int, const char*, int);
  static const auto zlib = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "deflateInit2_"));
  if (zlib == nullptr) return Z_VERSION_ERROR;
  return zlib(strm, g_deflate_level >= 0 ? g_deflate_level : level, method, window_bits, mem_level,
              strategy, version, stream_size);
}

namespace {

namespace fs = std::filesystem;
using kex::Value;
using kex::worktable::WorkSession;

const char* kZonas[] = {"Norte", "Sur", "Este", "Oeste", "Centro"};

// Row i, the same in openpyxl_write.py.
struct Row {
  int day;  // days after 2025-01-01
  const char* zona;
  char vendedor[24];
  char producto[48];
  double cantidad, precio, importe, mes;
};

// Depends on i alone, so fill and writeWithXlsxwriter get equal cells without sharing data. Row 3,
// for example, has day 3, "Oeste", "Vendedor 021", "Producto 0039 de la linea 3", cantidad 93 % 50
// + 1 = 44, precio 0.51, importe 22.44 and mes 4.
Row row(std::size_t i) {
  Row r;
  r.day = static_cast<int>(i % 365);
  r.zona = kZonas[i % 5];
  std::snprintf(r.vendedor, sizeof r.vendedor, "Vendedor %03zu", i * 7 % 100);
  std::snprintf(r.producto, sizeof r.producto, "Producto %04zu de la linea %zu", i * 13 % 1000,
                i % 10);
  r.cantidad = static_cast<double>(i * 31 % 50 + 1);
  r.precio = static_cast<double>(i * 17 % 10000) / 100.0;
  // A whole quantity times a price in cents is already a whole number of cents; rounding removes
  // the binary residue of the multiplication.
  r.importe = std::round(r.cantidad * r.precio * 100) / 100;
  r.mes = static_cast<double>(1 + i % 12);
  return r;
}

// Leaves the table in the global WorkSession, where main finds it again through requireTable. The
// attributes are declared in the order that the set calls below number them, 0 for fecha to 7 for
// mes, so a change to one list needs the same change in the other.
void fill(std::size_t rows) {
  auto& s = WorkSession::global();
  s.use();
  s.begin(Value(), Value("P"));
  s.newAttribute("fecha", "D", 8);
  s.newAttribute("zona", "C", 10);
  s.newAttribute("vendedor", "C", 20);
  s.newAttribute("producto", "C", 30);
  s.newAttribute("cantidad", "N", 7, std::nullopt, "P");
  s.newAttribute("precio", "N", 10, 2);
  s.newAttribute("importe", "N", 12, 2, "S");
  s.newAttribute("mes", "N", 2, 0);
  s.end();
  const kex::Date base = kex::Date::fromCivil(2025, 1, 1);
  auto& t = s.requireTable();
  t.reserve(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    const Row r = row(i);
    const std::size_t at = t.append();
    // The day offset runs from 0 to 364, so the dates stay within 2025 and start again every 365
    // rows.
    t.set(at, 0, Value(kex::Date::fromSerial(base.serial() + r.day)));
    t.set(at, 1, Value(r.zona));
    t.set(at, 2, Value(r.vendedor));
    t.set(at, 3, Value(r.producto));
    t.set(at, 4, Value(r.cantidad));
    t.set(at, 5, Value(r.precio));
    t.set(at, 6, Value(r.importe));
    t.set(at, 7, Value(r.mes));
  }
}

// writeReportWorkbook takes only a path and a sheet name, so the declarations reach it through
// this global object. Call this after the timing without pivot tables. The initial drop clears
// what was declared before, and each beginTable comes ahead of the fields that belong to it.
void declarePivots() {
  auto& p = kex::report::PivotDeclarations::global();
  p.drop();
  p.beginTable("Por zona", Value(), Value(3), Value(), Value(), Value());
  p.addField("zona", 1, 0, false, false, 1, "");
  p.addField("mes", 2, 0, false, false, 1, "");
  p.addField("importe", 4, kex::report::kSum, false, false, 1, "");
  p.beginTable("Por vendedor", Value(), Value(1), Value(), Value(), Value());
  p.addField("zona", 3, "", false, false, 1, "");
  p.addField("vendedor", 1, 0, false, false, 1, "");
  p.addField("cantidad", 4, kex::report::kCount, false, false, 1, "");
  p.addField("precio", 4, kex::report::kAverage, false, false, 1, "");
}

// The peak resident size since the last reset, in bytes (VmHWM).
long peakResident() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
  }
  return 0;
}
long currentResident() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
  }
  return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

#ifdef KEX_HAVE_XLSXWRITER
// The same cells and styles through libxlsxwriter in constant-memory mode.
void writeWithXlsxwriter(const fs::path& file, const fs::path& tmp, std::size_t rows) {
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = const_cast<char*>(tmp.c_str());
  lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Reporte");
  auto format = [&](const char* num, bool right, bool last, bool heading) {
    lxw_format* f = workbook_add_format(book);
    format_set_font_name(f, "Arial");
    format_set_font_size(f, 10);
    if (num) format_set_num_format(f, num);
    format_set_align(f, right ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT);
    if (last) format_set_bottom(f, LXW_BORDER_MEDIUM);
    if (heading) {
      format_set_bold(f);
      format_set_font_color(f, LXW_COLOR_WHITE);
      format_set_bg_color(f, LXW_COLOR_BLACK);
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_top(f, LXW_BORDER_MEDIUM);
      format_set_bottom(f, LXW_BORDER_THIN);
    }
    return f;
  };
  lxw_format* head = format(nullptr, false, false, true);
  lxw_format* styles[2][8];
  for (int last = 0; last < 2; ++last) {
    styles[last][0] = format("dd/mm/yyyy", false, last, false);
    styles[last][1] = styles[last][2] = styles[last][3] = format(nullptr, false, last, false);
    styles[last][4] = format("0", true, last, false);
    styles[last][5] = styles[last][6] = format("#,##0.00", true, last, false);
    styles[last][7] = format("#,##0", true, last, false);
  }
  const char* headings[] = {"FECHA",    "ZONA",   "VENDEDOR", "PRODUCTO",
                            "CANTIDAD", "PRECIO", "IMPORTE",  "MES"};
  for (int c = 0; c < 8; ++c) {
    worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), headings[c], head);
    worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), 12, nullptr);
  }
  for (std::size_t i = 0; i < rows; ++i) {
    const Row r = row(i);
    const auto rr = static_cast<lxw_row_t>(i + 1);
    lxw_format** s = styles[i + 1 == rows ? 1 : 0];
    worksheet_write_number(sheet, rr, 0, 45658.0 + r.day, s[0]);  // 2025-01-01
    worksheet_write_string(sheet, rr, 1, r.zona, s[1]);
    worksheet_write_string(sheet, rr, 2, r.vendedor, s[2]);
    worksheet_write_string(sheet, rr, 3, r.producto, s[3]);
    worksheet_write_number(sheet, rr, 4, r.cantidad, s[4]);
    worksheet_write_number(sheet, rr, 5, r.precio, s[5]);
    worksheet_write_number(sheet, rr, 6, r.importe, s[6]);
    worksheet_write_number(sheet, rr, 7, r.mes, s[7]);
  }
  const auto total = static_cast<lxw_row_t>(rows + 1);
  lxw_format* black = format(nullptr, false, false, true);
  lxw_format* black_number = format("#,##0.00", true, false, true);
  const std::string last = std::to_string(rows + 1);
  for (int c = 0; c < 8; ++c) worksheet_write_blank(sheet, total, static_cast<lxw_col_t>(c), black);
  worksheet_write_formula(sheet, total, 4, ("SUBTOTAL(1,E2:E" + last + ")").c_str(), black_number);
  worksheet_write_formula(sheet, total, 6, ("SUBTOTAL(9,G2:G" + last + ")").c_str(), black_number);
  worksheet_freeze_panes(sheet, 1, 0);
  worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(rows), 7);
  workbook_define_name(book, "rango_tabla", ("=Reporte!$A$1:$H$" + last).c_str());
  workbook_close(book);
}
#endif

}  // namespace

double megabytes(const fs::path& file) { return static_cast<double>(fs::file_size(file)) / 1e6; }

// Our workbook of the same cells as the peers, or with the two pivot tables.
long writeOurs(const fs::path& file, bool pivots) {
  if (pivots) {
    declarePivots();
  } else {
    kex::report::PivotDeclarations::global().drop();
  }
  kex::report::writeReportWorkbook(file, "Reporte");
  return 0;
}

// The writers at one deflate level (negative: each its own), by turns.
void compareAtLevel(const fs::path& dir, std::size_t rows, int level, int pairs) {
  g_deflate_level = level;
  kex::bench::Rounds rounds;
  rounds.add("cells", [&] {
    return kex::bench::timed([&] { return writeOurs(dir / "ours.xlsx", false); });
  });
  rounds.add("pivots", [&] {
    return kex::bench::timed([&] { return writeOurs(dir / "pivots.xlsx", true); });
  });
#ifdef KEX_HAVE_XLSXWRITER
  rounds.add("lxw", [&] {
    return kex::bench::timed([&] { return writeWithXlsxwriter(dir / "lxw.xlsx", dir, rows), 0L; });
  });
#endif
  rounds.run(pairs);
  const std::string at = level < 0 ? "as each writes by default (ours 1, libxlsxwriter 6)"
                                   : "all at deflate level " + std::to_string(level);
  std::printf("%s, medians:\n", at.c_str());
  std::printf("  ours, report sheet: %.3f s, %.1f MB; with two pivot tables: %.3f s, %.1f MB\n",
              rounds.medianSeconds("cells"), megabytes(dir / "ours.xlsx"),
              rounds.medianSeconds("pivots"), megabytes(dir / "pivots.xlsx"));
#ifdef KEX_HAVE_XLSXWRITER
  std::printf("  libxlsxwriter (constant memory, inline strings): %.3f s, %.1f MB\n",
              rounds.medianSeconds("lxw"), megabytes(dir / "lxw.xlsx"));
  const auto cells = rounds.timeRatio("cells", "lxw");
  const auto pivots = rounds.timeRatio("pivots", "lxw");
  if (level == 1) {
    kex::bench::printGoal("ours / libxlsxwriter, same cells", cells, 1.5);
    kex::bench::printGoal("ours with two pivot tables / libxlsxwriter's data sheet", pivots, 0.6);
  } else {
    kex::bench::printRatio("ours / libxlsxwriter, same cells", cells);
    kex::bench::printRatio("ours with two pivot tables / libxlsxwriter's data sheet", pivots);
  }
#else
  (void)rows;
  std::printf("  libxlsxwriter: not installed (apt-get install libxlsxwriter-dev), skipped\n");
#endif
  g_deflate_level = -1;
}

// openpyxl times itself, without starting the interpreter; 0 when it did
// not run.
double openpyxlSeconds(const fs::path& dir, std::size_t rows) {
  std::string out;
  const std::string command = "/usr/bin/python3 '" + std::string(KEX_OPENPYXL_SCRIPT) + "' '" +
                              (dir / "openpyxl.xlsx").string() + "' " + std::to_string(rows) +
                              " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return 0;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  double seconds = 0;
  if (::pclose(p) != 0 || std::sscanf(out.c_str(), "seconds %lf", &seconds) != 1) {
    std::printf("openpyxl: did not run (%s), skipped\n", out.c_str());
    return 0;
  }
  return seconds;
}

// The peak resident size the export with two pivot tables adds to a
// process that has just filled the table, in bytes.
long exportMemory(const std::vector<std::string>& args) {
  fill(std::strtoul(args.at(0).c_str(), nullptr, 10));
  declarePivots();
  const long before = currentResident();
  resetPeak();
  writeOurs(fs::path(args.at(1)) / "memory.xlsx", true);
  return peakResident() - before;
}

int main(int argc, char** argv) {
  kex::bench::childVariant("export-memory", exportMemory);
  if (const int rc = kex::bench::runChildIfAsked(argc, argv); rc >= 0) return rc;
  const int pairs = kex::bench::takePairs(argc, argv);
  const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const kex::bench::ScratchFolder scratch("kex-report-bench");
  const fs::path dir = scratch.path();

  fill(rows);
  const std::size_t raw = WorkSession::global().requireTable().rawBytes();
  std::printf("table: %zu rows x 8 columns, %.1f MB raw cells\n", rows,
              static_cast<double>(raw) / 1e6);

  for (const int level : {1, 6, -1}) compareAtLevel(dir, rows, level, pairs);

  // The memory of ours with the two pivot tables, measured in a fresh
  // process each round: in this one the rounds above have left freed memory
  // resident, which the export would reuse without raising the peak.
  kex::bench::Ratios memory;
  for (int round = 0; round < pairs; ++round) {
    const kex::bench::Sample s =
        kex::bench::inFreshProcess("export-memory", {std::to_string(rows), dir.string()});
    if (round == 0) {
      std::printf("memory: %.1f MB beyond the filled table (peak %.1f MB)\n",
                  static_cast<double>(s.result) / 1e6,
                  static_cast<double>(s.peak_kib) * 1024 / 1e6);
    }
    memory.values.push_back(static_cast<double>(s.result) / static_cast<double>(raw));
  }
  kex::bench::printGoal("export memory beyond the table / raw table", memory, 2);

  // openpyxl against ours, the same cells, by turns.
  kex::bench::Ratios against_openpyxl;
  for (int round = 0; round < pairs; ++round) {
    const double theirs = openpyxlSeconds(dir, rows);
    if (theirs == 0) break;
    const auto ours = kex::bench::timed([&] { return writeOurs(dir / "ours.xlsx", false); });
    against_openpyxl.values.push_back(theirs / ours.seconds);
  }
  if (!against_openpyxl.values.empty())
    kex::bench::printGoalAtLeast("openpyxl (write-only) / ours, same cells", against_openpyxl, 10);
  return 0;
}
