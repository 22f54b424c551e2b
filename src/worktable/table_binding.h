// A stored table file behind the work table: the DBF file that xuse opens
// for exclusive use, or that xDBFtoCursor copies from.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "worktable/work_table.h"

namespace kex::worktable {

class TableBinding {
 public:
  virtual ~TableBinding() = default;

  // Opens a table file for exclusive use (a busy file is kex::Error of a
  // busy kind, for the error handler's retry), or shared for reading.
  static std::unique_ptr<TableBinding> openExclusive(const std::filesystem::path& file);
  static std::unique_ptr<TableBinding> openShared(const std::filesystem::path& file);

  // The table file.
  virtual const std::filesystem::path& path() const = 0;
  // The whole file as a work table (rows marked deleted left out).
  virtual std::unique_ptr<WorkTable> load() = 0;
  // The rows that satisfy the condition (all rows when it is empty).
  virtual std::unique_ptr<WorkTable> loadRows(std::string_view condition) = 0;
  // An empty table with the file's columns.
  virtual std::unique_ptr<WorkTable> loadStructure() = 0;
  // Writes the table's rows back to the file (after load()) and closes it.
  virtual void close(const WorkTable& table) = 0;
};

}  // namespace kex::worktable
