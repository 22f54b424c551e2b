// Payroll hours brought in for a range of employees, as rows of an array of
// four columns (date, employee number, hour-type code, hours):
//
//   xintrlj   from the fixed-width text file "<drive>:\hliq.txt", one record a
//             line: employee number in positions 1-6, hour-type code 7-9,
//             hours 10-18 (what follows is not read);
//   xIntHRl   from the table "<drive>:Halmo.dbf" (fchdesde, numero, h_4, h_5):
//             one row per positive h_4 (type 4), then per positive h_5 (type 5).
#pragma once

#include <string>
#include <string_view>

#include "base/value.h"

namespace kex::site {

struct PayrollLine {
  double employee = 0;
  double hour_type = 0;
  double hours = 0;
};

// One line of the text file; a field the line is too short for reads as 0.
PayrollLine parsePayrollLine(std::string_view line);

// What both routines give back through their by-reference arguments.
struct PayrollResult {
  Value rows;  // the new array; left as it was (undefined) when error is 1
  long count = 0;
  int error = 0;
};

PayrollResult xintrlj(const Value& date, double first_employee, double last_employee,
                      std::string_view drive);
PayrollResult xIntHRl(Date first_date, Date last_date, double first_employee, double last_employee,
                      std::string_view drive);

}  // namespace kex::site
