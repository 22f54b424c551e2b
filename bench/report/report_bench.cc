// The report workbook of the spreadsheet export ("MSE") for a work table of
// ROWS rows by 8 columns with a totals row and two pivot tables, against
// peers measured in this run writing the same cells and styles (headings,
// number and date formats, alignment, the last row's line, the SUBTOTAL
// formulas, frozen panes, autofilter, the name rango_tabla):
//   - openpyxl (write-only mode), which cannot write pivot tables;
//   - libxlsxwriter in its constant-memory mode, when it is installed.
//
//   report_bench [ROWS]   (default 100000; KEX_REPORT_BENCH_KEEP=1 keeps the files)
//
// Ratios printed:
//   - openpyxl time / ours for the same cells (goal >= 10);
//   - ours / libxlsxwriter for the same cells (goal <= 1.5);
//   - the memory the export takes beyond the filled table (peak resident
//     size during the export minus before it) / the table's raw size
//     (goal <= 2), for the workbook with its pivot tables.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "report/pivot_declarations.h"
#include "report/report_export.h"
#include "worktable/work_session.h"

#ifdef KEX_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace {

namespace fs = std::filesystem;
using kex::Value;
using kex::worktable::WorkSession;
using Clock = std::chrono::steady_clock;

// The steady clock cannot jump when the system time is adjusted, so a difference of two readings
// is a real duration.
double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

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
    // The kernel gives the figure in kB after the six characters of the label. atol skips the
    // blanks and stops at the unit, so "VmHWM:  2048 kB" yields 2048 * 1024 = 2097152. The result
    // is 0 when no such line is found.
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
// Writing 5 to clear_refs makes Linux lower VmHWM to the present resident size. The temporary
// stream is flushed and closed at the end of the statement, so the reset is done before the
// function returns.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Keeps the shortest run, since other load on the machine can only lengthen one. f is called once
// per run and must be repeatable; here each call writes its file anew.
template <class F>
double best(int runs, F&& f) {
  double b = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    b = std::min(b, secondsSince(start));
  }
  return b;
}

#ifdef KEX_HAVE_XLSXWRITER
// The same cells and styles through libxlsxwriter in constant-memory mode.
void writeWithXlsxwriter(const fs::path& file, const fs::path& tmp, std::size_t rows) {
  lxw_workbook_options options = {};
  // In this mode the library holds only the current row and flushes it when a later row is
  // started, so cells must be written row by row from the top. The loops below depend on that
  // order.
  options.constant_memory = LXW_TRUE;
  options.tmpdir = const_cast<char*>(tmp.c_str());
  lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Reporte");
  // Each call adds a new format to the workbook, which owns it until workbook_close. A null num
  // leaves the general number format. The heading branch comes after the last-row test, so its
  // thin bottom line would replace the medium one if both were set.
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
  // Indexed by whether the row is the last data row, then by column. Columns with the same look
  // share one format, so no format is created per cell.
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
    // Sheet rows count from 0 and the heading takes row 0, so data row i lands on i + 1.
    const auto rr = static_cast<lxw_row_t>(i + 1);
    lxw_format** s = styles[i + 1 == rows ? 1 : 0];
    // Spreadsheet dates are day counts, and 45658 is the first day of 2025. Day 364 gives 46022,
    // the last day of that year.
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
  // Formulas count rows from 1, so the last data row is rows + 1 there, the same number as the
  // zero-based index of the totals row. With 100000 rows the formulas end at row 100001 and the
  // totals stand in row 100002.
  const std::string last = std::to_string(rows + 1);
  // Paints the whole totals row first; the two formulas then replace their blanks. That works in
  // constant memory because the row has not been flushed yet.
  for (int c = 0; c < 8; ++c) worksheet_write_blank(sheet, total, static_cast<lxw_col_t>(c), black);
  // Function 1 averages and 9 sums. SUBTOTAL leaves out rows hidden by the autofilter, so the
  // totals follow the filter.
  worksheet_write_formula(sheet, total, 4, ("SUBTOTAL(1,E2:E" + last + ")").c_str(), black_number);
  worksheet_write_formula(sheet, total, 6, ("SUBTOTAL(9,G2:G" + last + ")").c_str(), black_number);
  worksheet_freeze_panes(sheet, 1, 0);
  // The range stops at the last data row, which keeps the totals row from being filtered away.
  worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(rows), 7);
  workbook_define_name(book, "rango_tabla", ("=Reporte!$A$1:$H$" + last).c_str());
  // Closing assembles the file and frees the workbook with its sheets and formats, so the timed
  // run includes that work.
  workbook_close(book);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  // The process id keeps runs at the same time from sharing a folder.
  const fs::path dir =
      fs::temp_directory_path() / ("kex-report-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);

  fill(rows);
  const std::size_t raw = WorkSession::global().requireTable().rawBytes();
  std::printf("table: %zu rows x 8 columns, %.1f MB raw cells\n", rows,
              static_cast<double>(raw) / 1e6);

  // Ours, the same cells as the peers (no pivot tables).
  kex::report::PivotDeclarations::global().drop();
  const double cells =
      best(3, [&] { kex::report::writeReportWorkbook(dir / "ours.xlsx", "Reporte"); });
  std::printf("ours, report sheet: %.3f s, %.1f MB file\n", cells,
              static_cast<double>(fs::file_size(dir / "ours.xlsx")) / 1e6);

  // Ours with the two pivot tables, and the memory it takes.
  declarePivots();
  // Read once the table is filled, so the table is part of the starting level and not of the
  // export's cost. The peak is reset next, otherwise an earlier high would count. With 200 MB
  // before, a peak of 260 MB and 50 MB of raw cells, the ratio is 60 / 50 = 1.20.
  const long before = currentResident();
  resetPeak();
  const double pivots =
      best(3, [&] { kex::report::writeReportWorkbook(dir / "pivots.xlsx", "Reporte"); });
  // Must be read before the peer writers run, as their memory would raise the peak. It covers all
  // three exports above.
  const long peak = peakResident();
  std::printf("ours, with two pivot tables: %.3f s, %.1f MB file\n", pivots,
              static_cast<double>(fs::file_size(dir / "pivots.xlsx")) / 1e6);
  std::printf("memory: %.1f MB beyond the filled table (peak %.1f MB, before %.1f MB)\n",
              static_cast<double>(peak - before) / 1e6, static_cast<double>(peak) / 1e6,
              static_cast<double>(before) / 1e6);
  std::printf("RATIO export memory / raw table: %.2f (goal <= 2)\n",
              static_cast<double>(peak - before) / static_cast<double>(raw));

#ifdef KEX_HAVE_XLSXWRITER
  const double lxw = best(3, [&] { writeWithXlsxwriter(dir / "lxw.xlsx", dir, rows); });
  std::printf("libxlsxwriter (constant memory): %.3f s, %.1f MB file\n", lxw,
              static_cast<double>(fs::file_size(dir / "lxw.xlsx")) / 1e6);
  // Uses the time without pivot tables, because the peer writes none.
  std::printf("RATIO ours / libxlsxwriter, same cells: %.2f (goal <= 1.5)\n", cells / lxw);
  std::printf("RATIO ours with pivot tables / libxlsxwriter without: %.2f\n", pivots / lxw);
#else
  std::printf("libxlsxwriter: not installed (apt-get install libxlsxwriter-dev), skipped\n");
#endif

  // openpyxl times itself, without starting the interpreter.
  std::string out;
  // Error output is joined to normal output, so a Python failure shows up in the "did not run"
  // message.
  const std::string command = "/usr/bin/python3 '" + std::string(KEX_OPENPYXL_SCRIPT) + "' '" +
                              (dir / "openpyxl.xlsx").string() + "' " + std::to_string(rows) +
                              " 2>&1";
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    const int rc = ::pclose(p);
    double seconds = 0;
    // Needs a zero exit status and output that begins with the figure: "seconds 12.5" against 0.5
    // s of ours prints 25.0. Text printed ahead of it counts as not run.
    if (rc == 0 && std::sscanf(out.c_str(), "seconds %lf", &seconds) == 1) {
      std::printf("openpyxl (write-only): %.3f s\n", seconds);
      std::printf("RATIO openpyxl / ours, same cells: %.1f (goal >= 10)\n", seconds / cells);
    } else {
      std::printf("openpyxl: did not run (%s), skipped\n", out.c_str());
    }
  }
  // KEX_REPORT_BENCH_KEEP=1 keeps the workbooks, to open them by hand.
  if (std::getenv("KEX_REPORT_BENCH_KEEP")) {
    std::printf("workbooks kept in %s\n", dir.c_str());
  } else {
    fs::remove_all(dir);
  }
  return 0;
}
