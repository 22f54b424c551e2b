// The temporary folder, by one rule for the whole library: $TMPDIR when it
// names a folder, else /tmp, else the working folder; the folders made in
// it for one job, and the one folder of each user.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/status.h"
#include "platform/file_io.h"

namespace kex::platform {

std::filesystem::path tempFolder();

// A folder made for one job, or why it could not be made.
struct [[nodiscard]] MadeFolder {
  std::filesystem::path path;  // empty when not made
  std::string reason;          // the system's error text then
  bool made() const { return !path.empty(); }
};

// A new folder in the temporary folder, readable only by this user (mode
// 0700), named `prefix` and six characters no other folder there has.
MadeFolder makePrivateFolder(std::string_view prefix);

// A private folder for one job (a workbook and its part files), held by
// this process while it works in it: removed with all it holds when the
// object ends, and, when the process is killed first, by the next
// removeAbandonedJobFolders() of the same prefix. The hold is a lock on the
// folder (flock), which the system drops with the process.
class JobFolder {
 public:
  JobFolder() = default;
  JobFolder(JobFolder&& other) noexcept;
  JobFolder& operator=(JobFolder&& other) noexcept;
  JobFolder(const JobFolder&) = delete;
  JobFolder& operator=(const JobFolder&) = delete;
  ~JobFolder() { remove(); }

  const std::filesystem::path& path() const { return path_; }

 private:
  friend Result<JobFolder> makeJobFolder(std::string_view prefix);
  void remove();
  std::filesystem::path path_;
  FileHandle hold_;
};

// A new job folder in the temporary folder, named `prefix` and six
// characters (as makePrivateFolder), or why it could not be made.
[[nodiscard]] Result<JobFolder> makeJobFolder(std::string_view prefix);

// Removes this user's job folders of the prefix in the temporary folder
// that no live process holds: what a killed job left behind.
void removeAbandonedJobFolders(std::string_view prefix);

// This user's own folder `prefix` + user id in the temporary folder
// ("kex-informes-1000"), made (mode 0700) when missing. Refused, with the
// reason, when the name is a link or no folder, or the folder is another
// user's or open to others: in a shared /tmp anyone may have made it first.
[[nodiscard]] Result<std::filesystem::path> userFolder(std::string_view prefix);

// Removes the ordinary files of the folder last changed before `cutoff`.
void removeFilesChangedBefore(const std::filesystem::path& folder,
                              std::chrono::system_clock::time_point cutoff);

// Moves `file` into `folder` (on the same file system) as stem + n +
// extension, for the first n from 1 that no file there has, without
// replacing any; the new path, or why it could not be moved.
[[nodiscard]] Result<std::filesystem::path> moveUnderFreeName(const std::filesystem::path& file,
                                                              const std::filesystem::path& folder,
                                                              std::string_view stem,
                                                              std::string_view extension);

}  // namespace kex::platform
