/*
 * Loads the punches of a time clock's text file into the table reloj, replacing what it held. Each
 * line passes through the staging table xstr24, is cut into fields by parsePunchLine and is kept
 * in memory if its date lies in the range asked for. Only when all lines have been parsed is reloj
 * opened, checked for its columns, emptied and filled. Both tables are opened exclusively and made
 * on first use if they are not there.
 */
#include "site/punch_import.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <vector>

#include "base/error.h"
#include "platform/suite_path.h"
#include "runtime/environment.h"
#include "runtime/error_handler.h"
#include "runtime/failure_report.h"
#include "table/dbf_file.h"
#include "table/index_file.h"
#include "values/value_functions.h"

namespace kex::site {
namespace {

// Gives an empty view when the line ends before the field, where substr would throw; a field that
// the line cuts short comes back shorter.
std::string_view field(std::string_view line, std::size_t from, std::size_t width) {
  return from < line.size() ? line.substr(from, width) : std::string_view();
}

// A two-digit field, or -1 when it is not two digits.
int twoDigits(std::string_view s) {
  // The size is tested first, so a short field never has its characters read. The casts are needed
  // because isdigit is undefined for negative values, which a Latin-1 byte can be as a plain char.
  if (s.size() != 2 || !std::isdigit(static_cast<unsigned char>(s[0])) ||
      !std::isdigit(static_cast<unsigned char>(s[1])))
    return -1;
  return (s[0] - '0') * 10 + (s[1] - '0');
}

// One column as wide as a punch record: parsePunchLine reads up to offset 23.
const std::vector<table::Field>& stagingFields() {
  static const std::vector<table::Field> fields{{"STRING24", 'C', 24, 0}};
  return fields;
}

// The order matters: xRImport fills its column positions by walking this list and then assigns
// values by index, 0 for the date up to 4 for the code. A change here must be matched there.
const std::vector<table::Field>& relojFields() {
  static const std::vector<table::Field> fields{{"XRELDIA", 'D', 8, 0},
                                                {"XRELTECLA", 'C', 1, 0},
                                                {"XRELHORA", 'N', 6, 2},
                                                {"XRELPERS", 'N', 6, 0},
                                                {"XRELAUTO", 'N', 6, 0}};
  return fields;
}

// The site's table, made with its columns the first time it is needed.
void ensureTable(const std::filesystem::path& path, const std::vector<table::Field>& fields) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return;
  table::DbfFile::create(path, fields).close();
}

std::filesystem::path localTable(std::string_view name) {
  const auto path = suitePath(std::string(name) + ".dbf");
  if (!path) throw Error(ErrorKind::kFileCannotOpen, "No existe el archivo " + std::string(name));
  return *path;
}

}  // namespace

// For the line "00000" "150324" "1" "0830" "0042" "0007", written without the gaps, the date is 15
// March of the year that the environment's century settings make of 24, the key "1", the time
// 8.30, the person 42 and the code 7. If day, month or year is not two digits, the date is not
// set.
Punch parsePunchLine(std::string_view line) {
  Punch p;
  const int day = twoDigits(field(line, 5, 2));
  const int month = twoDigits(field(line, 7, 2));
  const int year = twoDigits(field(line, 9, 2));
  if (day >= 0 && month >= 0 && year >= 0) {
    const Environment& env = environment();
    p.date = Date::fromCivil(expandTwoDigitYear(year, env.base_century, env.rollover), month, day);
  }
  const std::string_view key = field(line, 11, 1);
  p.key = key.empty() ? " " : std::string(key);
  const double hour = kex::leadingNumber(field(line, 12, 2));
  const double minute = kex::leadingNumber(field(line, 14, 2));
  // The time is hours with the minutes as hundredths, not a fraction of an hour: half past eight
  // is 8.30, not 8.5. Rounding keeps it to the two decimals of XRELHORA.
  p.time = std::round((hour + minute / 100) * 100) / 100;
  p.person = kex::leadingNumber(field(line, 16, 4));
  p.code = kex::leadingNumber(field(line, 20, 4));
  return p;
}

long xRImport(Date first_date, Date last_date, std::string_view drive) {
  const auto punch_file = existingSuiteFile(std::string(drive) + ":\\synel\\comm\\sintdata.trn");
  if (!punch_file) {
    reportFailure(punch_file.status());
    return -1;
  }
  environment().date_order = DateOrder::kDayMonthYear;
  environment().safety = false;

  // The punch file goes into the staging table first: a file that cannot be
  // read stops the import before reloj is touched.
  const auto staging_path = localTable("xstr24");
  ensureTable(staging_path, stagingFields());
  table::DbfFile staging;
  withErrorHandler(
      [&] { staging = table::DbfFile::open(staging_path, table::OpenMode::kExclusive); });
  // Lines left from an earlier import would otherwise be read again as new punches.
  staging.zap();
  staging.appendFromText(*punch_file);
  std::vector<Punch> punches;
  std::vector<Value> row;
  for (std::size_t i = 0; i < staging.recordCount(); ++i) {
    staging.read(i, row);
    Punch p = parsePunchLine(row.empty() ? std::string() : row[0].text());
    // Drops lines without a usable date as well as those outside the range, whose two ends are
    // included.
    if (!p.date.empty() && p.date >= first_date && p.date <= last_date)
      punches.push_back(std::move(p));
  }

  const auto reloj_path = localTable("reloj");
  ensureTable(reloj_path, relojFields());
  std::optional<table::IndexedTable> reloj;
  withErrorHandler([&] {
    reloj.emplace(table::IndexedTable::open(reloj_path,
                                            table::IndexedTable::indexPathOf(reloj_path), kRelojKey,
                                            table::OpenMode::kExclusive));
  });
  // The site's own reloj may order its columns otherwise: they are found
  // by name, and a table without one of them is refused before it is
  // emptied.
  std::vector<std::size_t> at;
  for (const table::Field& f : relojFields()) {
    const auto i = reloj->table().fieldIndex(f.name);
    if (!i) throw Error(ErrorKind::kArgument, "La tabla reloj no tiene la columna " + f.name);
    at.push_back(*i);
  }
  reloj->zap();
  // One value per column of the site's table, which may have more than these five. The row is
  // reused for every punch, and each pass overwrites all five.
  std::vector<Value> values(reloj->table().fields().size());
  for (const Punch& p : punches) {
    values[at[0]] = Value(p.date);
    values[at[1]] = Value(p.key);
    values[at[2]] = Value(p.time);
    values[at[3]] = Value(p.person);
    values[at[4]] = Value(p.code);
    reloj->append(values);
  }
  reloj->close();
  staging.close();
  // Counts the punches stored, not the lines read. Thus 0 means that none fell in the range, and
  // reloj is then left empty; -1 means there was no punch file, and reloj was not touched.
  return static_cast<long>(punches.size());
}

}  // namespace kex::site
