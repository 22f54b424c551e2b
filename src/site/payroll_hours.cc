/*
 * Collects payroll hours into a new array, from a text file or from a table. Both importers find
 * their source first and return with error 1 before an array exists if it is not there. Otherwise
 * they create the array, filter the records by employee and pass the accepted ones to addRow,
 * which advances the result's count as it fills the rows. The array is handed over in the result
 * only at the end.
 */
#include "site/payroll_hours.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "base/error.h"
#include "platform/suite_path.h"
#include "runtime/environment.h"
#include "runtime/error_handler.h"
#include "runtime/failure_report.h"
#include "runtime/ui.h"
#include "table/dbf_file.h"
#include "values/array.h"
#include "values/value_functions.h"

namespace kex::site {
namespace {

// The array is created with this many rows however few are filled, so a reader must go by the
// result's count and not by the array's size.
constexpr long kFirstRows = 500;

// The columns of a row of hours, numbered from 1 as the suite's arrays are.
enum HoursColumn : long {
  kDayColumn = 1,       // the day the hours are for
  kEmployeeColumn = 2,  // the employee's number
  kHourTypeColumn = 3,  // the hour-type code
  kHoursColumn = 4,     // the hours
};
constexpr long kHoursColumns = kHoursColumn;

// The test on from is needed because substr throws when it starts past the end. A width that runs
// over the end is merely cut: on a line of 12 characters, the field at 9 of width 9 is its last 3.
std::string_view field(std::string_view line, std::size_t from, std::size_t width) {
  return from < line.size() ? line.substr(from, width) : std::string_view();
}

// The count is raised before it is used as the row number, so the first row is 1 and count is
// always the last row filled.
void addRow(util::Array& rows, long& count, const Value& date, double employee, double type,
            double hours) {
  ++count;
  rows.set(Value(count), Value(kDayColumn), date);
  rows.set(Value(count), Value(kEmployeeColumn), Value(employee));
  rows.set(Value(count), Value(kHourTypeColumn), Value(type));
  rows.set(Value(count), Value(kHoursColumn), Value(hours));
}

std::size_t requiredField(const table::DbfFile& t, std::string_view name) {
  if (auto i = t.fieldIndex(name)) return *i;
  throw Error(ErrorKind::kArgument, "La tabla " + t.path().filename().string() +
                                        " no tiene la columna " + std::string(name));
}

}  // namespace

PayrollLine parsePayrollLine(std::string_view line) {
  return {kex::leadingNumber(field(line, 0, 6)), kex::leadingNumber(field(line, 6, 3)),
          kex::leadingNumber(field(line, 9, 9))};
}

PayrollResult xintrlj(const Value& date, double first_employee, double last_employee,
                      std::string_view drive) {
  PayrollResult result;
  const std::string name = std::string(drive) + ":\\hliq.txt";
  const auto path = existingSuiteFile(name);
  if (!path) {
    ui::current().message({"No existe el archivo " + name, "KEX", ui::Icon::kInformation});
    result.error = 1;
    return result;
  }
  // Binary mode leaves a carriage return on the line where the file has one; after a full record
  // of 18 characters it lies past the last field and is not read.
  std::ifstream in(*path, std::ios::binary);
  if (!in) {
    // A file that is there but cannot be read is said as such, not taken
    // for a file without lines.
    ui::current().message({"No se puede leer el archivo " + name, "KEX", ui::Icon::kInformation});
    result.error = 1;
    return result;
  }
  auto rows = util::makeArray(Value(kFirstRows), Value(kHoursColumns));
  std::string line;
  while (std::getline(in, line)) {
    const PayrollLine p = parsePayrollLine(line);
    // Both ends of the range are included. An empty line parses as employee 0, so it adds a row
    // only when the range takes in 0.
    if (p.employee >= first_employee && p.employee <= last_employee)
      addRow(*rows, result.count, date, p.employee, p.hour_type, p.hours);
  }
  result.rows = Value(ObjectRef(rows));
  return result;
}

PayrollResult xIntHRl(Date first_date, Date last_date, double first_employee, double last_employee,
                      std::string_view drive) {
  PayrollResult result;
  const auto path = existingSuiteFile(std::string(drive) + ":Halmo.dbf");
  if (!path) {
    reportFailure(path.status());  // no message box: the flag says it to the caller
    result.error = 1;
    return result;
  }
  auto rows = util::makeArray(Value(kFirstRows), Value(kHoursColumns));
  environment().date_order = DateOrder::kDayMonthYear;
  environment().safety = false;

  table::DbfFile t;
  withErrorHandler([&] { t = table::DbfFile::open(*path, table::OpenMode::kExclusive); });
  // The columns are looked up once, before the loop, so a table without one of them throws before
  // any record is read.
  const std::size_t fchdesde = requiredField(t, "fchdesde");
  const std::size_t numero = requiredField(t, "numero");
  const std::size_t h4 = requiredField(t, "h_4");
  const std::size_t h5 = requiredField(t, "h_5");
  std::vector<Value> row;
  for (std::size_t i = 0; i < t.recordCount(); ++i) {
    if (t.isDeleted(i)) continue;
    t.read(i, row);
    const Date day = row[fchdesde].date();
    if (day < first_date || day > last_date) continue;
    // The number is stored as text; its fraction is dropped before the comparison, so "12.7"
    // counts as employee 12.
    const double employee = std::trunc(kex::leadingNumber(row[numero].text()));
    if (employee < first_employee || employee > last_employee) continue;
    // One record can give two rows: h_4 = 3 and h_5 = 2 add a row of type 4 with 3 hours, then one
    // of type 5 with 2. Zero or negative hours add none.
    if (row[h4].number() > 0)
      addRow(*rows, result.count, Value(day), employee, 4, row[h4].number());
    if (row[h5].number() > 0)
      addRow(*rows, result.count, Value(day), employee, 5, row[h5].number());
  }
  t.close();
  result.rows = Value(ObjectRef(rows));
  return result;
}

}  // namespace kex::site
