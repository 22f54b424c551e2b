#include "platform/staging_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace kex::platform {

namespace {

std::string stagingPrefix(std::string_view name) { return "." + std::string(name) + ".pending-"; }
constexpr std::size_t kSuffix = 6;  // as mkdtemp makes it

FileHandle openFolder(const std::filesystem::path& folder) {
  return FileHandle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Removes the staging folders of `name` that a process killed before
// placing its files left behind: a folder of this user with the name
// pattern that no one holds locked.
void removeStaleFolders(const std::filesystem::path& destination, std::string_view name) {
  const std::string prefix = stagingPrefix(name);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(destination, ec)) {
    const std::string entry_name = entry.path().filename().string();
    if (entry_name.size() != prefix.size() + kSuffix || entry_name.rfind(prefix, 0) != 0) continue;
    const FileHandle fd = openFolder(entry.path());
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    if (tryLockExclusive(fd.get())) std::filesystem::remove_all(entry.path(), ec);
  }
}

}  // namespace

StagingFolder::StagingFolder(const std::filesystem::path& destination, std::string_view name)
    : destination_(destination.empty() ? "." : destination) {
  const std::filesystem::path& folder = destination_;
  removeStaleFolders(folder, name);
  std::string pattern = (folder / (stagingPrefix(name) + std::string(kSuffix, 'X'))).string();
  if (::mkdtemp(pattern.data()) == nullptr) throwErrno("escribir", folder / name);
  path_ = pattern;
  lock_ = openFolder(path_);
  // A folder just made is nobody else's; without the lock a later run
  // could take it for one left behind, so this one must hold it.
  if (!lock_ || !tryLockExclusive(lock_.get())) {
    const int error = errno;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    errno = error;
    throwErrno("escribir", folder / name);
  }
}

StagingFolder::~StagingFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void StagingFolder::place(std::string_view file, const std::filesystem::path& target) const {
  if (::rename((path_ / file).c_str(), target.c_str()) != 0) throwErrno("reemplazar", target);
}

FileHandle StagingFolder::holdDestination() const {
  // The destination folder itself is the lock (flock, as the staging folders
  // are held): it is there for every process that places into it, and a
  // lock on it goes with the descriptor however the process ends.
  // Followed where it is a symbolic link: the folder the files go to.
  FileHandle folder(::open(destination_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return {};
  while (::flock(folder.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return {};
  }
  return folder;
}

}  // namespace kex::platform
