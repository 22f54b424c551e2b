// The list of repaired lines in its files: malos5.xls and, for a list
// longer than an Excel 2.x sheet holds (16,383 lines under the heading
// row), malos5-2.xls, malos5-3.xls, ... in repair order.
//
// The files are written under temporary names first (a hidden folder
// beside them, platform::StagingFolder) and placed only once the run's
// changes are committed: the list never names a repair that was not kept,
// a run stopped before its commit (killed among them) leaves the earlier
// list as it was, and a list never mixes two runs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/staging_folder.h"
#include "repair/afixcdl1.h"

namespace kex::repair {

class RepairList {
 public:
  explicit RepairList(const RunOptions& options) : options_(options) {}

  // Writes the work table's rows into the list's files, not yet placed,
  // each through the error handler as the export's failures go. A file
  // that could not be placed afterwards (a folder in its way) fails here
  // too, so that the run commits nothing it cannot list. Returns the names
  // the files will have (with the output folder), in order.
  std::vector<std::string> write();

  // Places the files written: the earlier list's first file goes first,
  // then its files beyond this list's count, then this list's files from
  // the last to the first. A malos5.xls that stands is thus always the
  // head of one whole list. Files not placed are removed with the object.
  void place();

 private:
  // The n-th file of the list (from 1): its suite name (Latin-1, with the
  // output folder) and where it lies on the disk.
  std::string suiteName(std::size_t n) const;
  std::filesystem::path target(std::size_t n) const;
  std::string fileName(std::size_t n) const;
  void removeTargetsFrom(std::size_t n) const;

  const RunOptions& options_;
  std::optional<platform::StagingFolder> staged_;
  std::size_t files_ = 0;
};

}  // namespace kex::repair
