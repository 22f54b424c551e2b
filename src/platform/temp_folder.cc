#include "platform/temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "base/latin1.h"
#include "platform/file_messages.h"

namespace kex::platform {
namespace {

namespace fs = std::filesystem;
using namespace kex::literals;

constexpr std::size_t kUniqueSuffix = 6;  // as mkdtemp makes it
// Tries at a job folder that a clean-up of another process takes for an
// abandoned one between its making and its lock.
constexpr int kJobFolderTries = 3;
// More numbered files than this in the user's folder is a fault, not a use.
constexpr int kMostFreeNames = 10000;

bool isFolder(const char* path) {
  struct stat st;
  return path != nullptr && *path != '\0' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

FileHandle openFolder(const fs::path& folder) {
  return FileHandle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// A path as the library's texts show it (Latin-1).
std::string shown(const fs::path& path) { return utf8ToLatin1(path.string()); }

std::string systemReason(const fs::path& path) {
  return shown(path) + ": " + msg::systemError(errno);
}

// True when the open folder is still the one at `path`: a clean-up that
// removed it between its opening and its lock leaves the handle on a
// folder no name leads to.
bool stillAt(const FileHandle& folder, const fs::path& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(folder.get(), &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

std::filesystem::path tempFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (isFolder(tmpdir)) return tmpdir;
  if (isFolder("/tmp")) return "/tmp";
  return ".";
}

MadeFolder makePrivateFolder(std::string_view prefix) {
  std::string pattern = (tempFolder() / prefix).string() + std::string(kUniqueSuffix, 'X');
  if (!::mkdtemp(pattern.data())) return {{}, msg::systemError(errno)};
  return {pattern, {}};
}

JobFolder::JobFolder(JobFolder&& other) noexcept
    : path_(std::move(other.path_)), hold_(std::move(other.hold_)) {
  other.path_.clear();
}

JobFolder& JobFolder::operator=(JobFolder&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    hold_ = std::move(other.hold_);
    other.path_.clear();
  }
  return *this;
}

void JobFolder::remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  path_.clear();
  hold_.reset();
}

Result<JobFolder> makeJobFolder(std::string_view prefix) {
  int cause = 0;  // why the last try did not hold its folder
  for (int attempt = 0; attempt < kJobFolderTries; ++attempt) {
    const MadeFolder made = makePrivateFolder(prefix);
    if (!made.made()) {
      return {FailureKind::kIo, "No se puede crear una carpeta temporal en " + shown(tempFolder()) +
                                    ": " + made.reason};
    }
    JobFolder folder;
    folder.path_ = made.path;
    folder.hold_ = openFolder(made.path);
    // A folder just made is nobody else's; without the lock another
    // process's clean-up could take it for one left behind. When that
    // clean-up got there first, the folder is going or gone: make another.
    if (!folder.hold_) {
      cause = errno;
    } else if (!tryLockExclusive(folder.hold_.get())) {
      cause = EWOULDBLOCK;
    } else if (!stillAt(folder.hold_, folder.path_)) {
      cause = ENOENT;
    } else {
      return folder;
    }
  }
  return {FailureKind::kIo, "No se puede reservar una carpeta temporal en " + shown(tempFolder()) +
                                ": " + msg::systemError(cause)};
}

void removeAbandonedJobFolders(std::string_view prefix) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(tempFolder(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + kUniqueSuffix || name.rfind(prefix, 0) != 0) continue;
    const FileHandle folder = openFolder(entry.path());
    struct stat st {};
    if (!folder || ::fstat(folder.get(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    if (tryLockExclusive(folder.get())) fs::remove_all(entry.path(), ec);
  }
}

Result<std::filesystem::path> userFolder(std::string_view prefix) {
  const fs::path folder = tempFolder() / (std::string(prefix) + std::to_string(::geteuid()));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return {FailureKind::kIo, "No se puede crear la carpeta " + systemReason(folder)};
  }
  const FileHandle held = openFolder(folder);
  struct stat st {};
  if (!held || ::fstat(held.get(), &st) != 0) {
    return {FailureKind::kRefused, "La carpeta " + systemReason(folder)};
  }
  if (st.st_uid != ::geteuid()) {
    return {FailureKind::kSecurity, "La carpeta " + shown(folder) + " es de otro usuario"};
  }
  if ((st.st_mode & 0077) != 0) {
    return {FailureKind::kSecurity,
            "La carpeta " + shown(folder) + std::string(" está abierta a otros usuarios"_l1)};
  }
  return folder;
}

void removeFilesChangedBefore(const std::filesystem::path& folder,
                              std::chrono::system_clock::time_point cutoff) {
  const auto cutoff_seconds =
      std::chrono::duration_cast<std::chrono::seconds>(cutoff.time_since_epoch()).count();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_mtim.tv_sec < cutoff_seconds) ::unlink(entry.path().c_str());
  }
}

Result<std::filesystem::path> moveUnderFreeName(const std::filesystem::path& file,
                                                const std::filesystem::path& folder,
                                                std::string_view stem, std::string_view extension) {
  for (int n = 1; n <= kMostFreeNames; ++n) {
    const fs::path target =
        folder / (std::string(stem) + std::to_string(n) + std::string(extension));
    // A hard link is made only where no file is: nothing is replaced.
    if (::link(file.c_str(), target.c_str()) == 0) {
      ::unlink(file.c_str());
      return target;
    }
    if (errno != EEXIST) return {FailureKind::kIo, "No se puede guardar " + systemReason(target)};
  }
  return {FailureKind::kIo, "No queda un nombre libre para " + std::string(stem) + "N" +
                                std::string(extension) + " en " + shown(folder)};
}

}  // namespace kex::platform
