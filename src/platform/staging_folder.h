// Files made ready under temporary names and placed together later: a
// hidden folder beside their destination (".malos5.xls.pending-XXXXXX"),
// on the same file system, so that placing a file is one rename.
//
//   kex::platform::StagingFolder staged("out", "malos5.xls");
//   write(staged.path() / "malos5.xls");           // nothing shows in "out" yet
//   staged.place("malos5.xls", "out/malos5.xls");  // renamed over the old one
//   // leaving the scope removes the folder and whatever was not placed
//
// A process killed before it places leaves only the hidden folder; the
// next StagingFolder for the same name removes such folders that no live
// process holds (each holds its own locked while it lives). Processes that
// place files of one name at the same moment place them one after the
// other (holdDestination).
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/file_io.h"

namespace kex::platform {

class StagingFolder {
 public:
  // Makes the folder in `destination` (which must exist) for files of the
  // name `name`. A folder that cannot be made is errnoError("escribir",
  // destination / name): the failure is the files' own.
  StagingFolder(const std::filesystem::path& destination, std::string_view name);
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder();

  const std::filesystem::path& path() const { return path_; }
  // Renames the staged file `file` over `target`; a failed rename throws
  // errnoError("reemplazar", target).
  void place(std::string_view file, const std::filesystem::path& target) const;
  // Waits until no other process places files in the destination, and keeps
  // the others waiting while the handle lives: files placed together under
  // it (a list's head and its further files) are never mixed with another
  // process's placed at the same moment. The wait is for another's renames
  // only. A file system without such locks gives an empty handle, and the
  // files are placed unguarded.
  [[nodiscard]] FileHandle holdDestination() const;

 private:
  std::filesystem::path destination_;
  std::filesystem::path path_;
  FileHandle lock_;  // the folder, held locked while it lives
};

}  // namespace kex::platform
