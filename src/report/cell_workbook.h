// The workbook a program writes cell by cell (xcreate, xceldas, xshow,
// xquit): the process-wide handle `oleapp` holds it from xcreate to xquit,
// and xshow hands it to the spreadsheet application as a new workbook of
// one sheet. Failures go to the program's error handler as kex::Error.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "base/value.h"

namespace kex::report {

class CellWorkbook {
 public:
  // The one handle; none before xcreate and after xquit.
  static std::optional<CellWorkbook>& oleapp();

  // Writes a value into a cell of its one sheet (rows and columns from 1);
  // an empty date writes nothing, a value of another kind (an object) or a
  // cell outside the sheet is kex::Error(kArgument).
  void set(long row, long column, const Value& value);
  // Writes the workbook to `file`.
  void write(const std::filesystem::path& file) const;
  std::size_t size() const { return cells_.size(); }

 private:
  std::map<std::pair<int, int>, Value> cells_;  // by row, then column
};

// xcreate: a new workbook in the handle (kex::Error when no spreadsheet
// application can be reached); xshow: the workbook handed to the
// application (returns its file); xquit: the handle let go.
void xcreate();
// The workbook of the handle; before xcreate kex::Error(kArgument).
CellWorkbook& requireOleapp();
std::filesystem::path xshow();
void xquit();

}  // namespace kex::report
