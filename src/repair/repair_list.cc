/*
 * Splits the work table's rows over numbered files, exports them into a staging folder and later
 * moves them to their final names. write() has to run before place(), which relies on the staging
 * folder and the file count that write() leaves behind. Both derive their names and paths from the
 * file number, counted from 1.
 */
#include "repair/repair_list.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/latin1.h"
#include "platform/file_io.h"
#include "runtime/error_handler.h"
#include "worktable/export.h"
#include "worktable/work_session.h"

namespace kex::repair {

std::string RepairList::fileName(std::size_t n) const {
  if (n == 1) return std::string(kRepairFile);
  const std::filesystem::path file(kRepairFile);
  // File 2 becomes "malos5" + "-" + "2" + ".xls".
  return file.stem().string() + "-" + std::to_string(n) + file.extension().string();
}

std::string RepairList::suiteName(std::size_t n) const {
  return options_.output_folder.empty() ? fileName(n) : options_.output_folder + "/" + fileName(n);
}

std::filesystem::path RepairList::target(std::size_t n) const {
  return worktable::exportPath(suiteName(n), "");
}

void RepairList::removeTargetsFrom(std::size_t n) const {
  // A missing file and a failed removal both return false, so the loop ends at the first number of
  // either kind.
  std::error_code ignored;
  while (std::filesystem::remove(target(n), ignored)) ++n;
}

std::vector<std::string> RepairList::write() {
  const std::size_t rows = worktable::WorkSession::global().requireTable().rowCount();
  const std::size_t rows_per_file = *worktable::sheetDataRows(kRepairFormat);
  // Rounds up: 16,383 rows fill one file, 16,384 need two. An empty table still gets one file.
  files_ = std::max<std::size_t>(1, (rows + rows_per_file - 1) / rows_per_file);
  withErrorHandler([&] {
    staged_.reset();
    staged_.emplace(target(1).parent_path(), kRepairFile);
  });
  std::vector<std::string> names;
  for (std::size_t n = 1; n <= files_; ++n) {
    const std::string staged = utf8ToLatin1((staged_->path() / fileName(n)).string());
    withErrorHandler([&] {
      worktable::exportWorkTableRows(staged, kRepairFormat, (n - 1) * rows_per_file, rows_per_file);
    });
    // A rename cannot replace a folder: refused now, before the commit.
    withErrorHandler([&] {
      std::error_code ec;
      // The status is that of the path itself, so a link to a folder is not refused here. The
      // check sets no errno, hence the EISDIR by hand.
      if (std::filesystem::is_directory(std::filesystem::symlink_status(target(n), ec))) {
        errno = EISDIR;
        platform::throwErrno("reemplazar", target(n));
      }
    });
    names.push_back(suiteName(n));
  }
  return names;
}

void RepairList::place() {
  // Another run placing its list at the same moment would leave a head of
  // one run with further files of the other.
  const platform::FileHandle held = staged_->holdDestination();
  std::error_code ignored;
  std::filesystem::remove(target(1), ignored);
  removeTargetsFrom(files_ + 1);
  // Three files go in the order 3, 2, 1; the unsigned counter ends the loop at 0.
  for (std::size_t n = files_; n >= 1; --n) {
    withErrorHandler([&] { staged_->place(fileName(n), target(n)); });
  }
  staged_.reset();
}

}  // namespace kex::repair
