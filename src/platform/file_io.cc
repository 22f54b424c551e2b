#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "base/latin1.h"
#include "platform/file_messages.h"

namespace kex::platform {

std::string displayName(const std::filesystem::path& path) { return utf8ToLatin1(path.string()); }

Error errnoError(std::string_view what, const std::filesystem::path& path) {
  const int e = errno;
  const Mends mends = neverMends(e) ? Mends::kNever : Mends::kMaybe;
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return Error(ErrorKind::kIo, msg::fileMissing(path));
    case EACCES:
    case EPERM:
      return Error(ErrorKind::kAccessDenied, msg::accessDenied(path), mends);
    case EROFS:
      // The reason matters here: no permission the user could change.
      return Error(ErrorKind::kAccessDenied, msg::accessDenied(path) + ": " + msg::systemError(e),
                   mends);
    case EWOULDBLOCK:
      return Error(ErrorKind::kFileInUse, msg::fileInUse(path));
    default:
      return Error(ErrorKind::kIo, msg::cannot(what, path, e), mends);
  }
}

void throwErrno(std::string_view what, const std::filesystem::path& path) {
  throw errnoError(what, path);
}

void throwInUse(const std::filesystem::path& path) {
  errno = EWOULDBLOCK;
  throwErrno("", path);
}

FileHandle& FileHandle::operator=(FileHandle&& o) noexcept {
  if (this != &o) {
    reset();
    fd_ = o.release();
  }
  return *this;
}

void FileHandle::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void writeAll(int fd, std::string_view bytes, long long offset, const std::filesystem::path& path) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = offset < 0 ? ::write(fd, p, left) : ::pwrite(fd, p, left, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno("escribir", path);
    }
    if (n == 0) {
      errno = EIO;
      throwErrno("escribir", path);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
    if (offset >= 0) offset += n;
  }
}

bool readAt(int fd, char* dst, std::size_t n, long long offset) {
  while (n > 0) {
    const ssize_t r = ::pread(fd, dst, n, offset);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    dst += r;
    n -= static_cast<std::size_t>(r);
    offset += r;
  }
  return true;
}

namespace {
bool tryFlock(int fd, int op) {
  while (::flock(fd, op | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return false;
  }
  return true;
}
}  // namespace

bool tryLockShared(int fd) { return tryFlock(fd, LOCK_SH); }
bool tryLockExclusive(int fd) { return tryFlock(fd, LOCK_EX); }
void unlock(int fd) { ::flock(fd, LOCK_UN); }

void ensureNotInUse(const std::filesystem::path& path) {
  FileHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return;  // no such file (or unreadable: the rename decides)
  if (!tryLockExclusive(fd.get())) throwInUse(path);
}

namespace {

// A temporary's name: "." + the target's name + "." + six characters, as
// mkstemp makes them.
std::string temporaryPrefix(const std::filesystem::path& target) {
  return "." + target.filename().string() + ".";
}
constexpr std::size_t kTemporarySuffix = 6;

std::filesystem::path folderOf(const std::filesystem::path& target) {
  return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// The mode the new file gets: that of the file it replaces (a file kept
// private stays private), else the usual 0666 less the umask.
mode_t modeFor(const std::filesystem::path& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string randomSuffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937_64 random{std::random_device{}()};
  std::string out(kTemporarySuffix, ' ');
  for (char& c : out) c = kChars[random() % (sizeof kChars - 1)];
  return out;
}

}  // namespace

void removeStaleTemporaries(const std::filesystem::path& target) {
  const std::string prefix = temporaryPrefix(target);
  std::error_code ec;  // a folder that cannot be listed (to its end) has no more to remove
  for (std::filesystem::directory_iterator it(folderOf(target), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::filesystem::path& entry = it->path();
    const std::string name = entry.filename().string();
    if (name.size() != prefix.size() + kTemporarySuffix || name.rfind(prefix, 0) != 0) continue;
    FileHandle fd(::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      continue;
    }
    // A live writer keeps its temporary locked.
    if (tryLockExclusive(fd.get())) ::unlink(entry.c_str());
  }
}

TempFile::TempFile(const std::filesystem::path& target) : target_(target) {
  removeStaleTemporaries(target);
  const mode_t mode = modeFor(target);
  // A file without a name (O_TMPFILE) vanishes with the process whatever
  // kills it; it gets its name only at the commit. File systems without it
  // get a named temporary, locked while it lives so that a later writer
  // tells a dead writer's from a live one.
  // It is named through /proc/self/fd (linkat with AT_EMPTY_PATH needs a
  // privilege), so without /proc it is named from the start.
  int fd = -1;
  errno = EOPNOTSUPP;
  if (::access("/proc/self/fd", F_OK) == 0) {
    fd = ::open(folderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  }
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string pattern = (folderOf(target) / (temporaryPrefix(target) + "XXXXXX")).string();
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) temp_ = pattern;
  }
  if (fd < 0) throwErrno("crear un archivo temporal para", target);
  fd_ = FileHandle(fd);
  // A file just made, open nowhere else: its lock is never refused. (A file
  // system without locks leaves it unlocked, and a writer of the same name
  // at the same moment would take it for a killed writer's.)
  (void)tryLockExclusive(fd);
  ::fchmod(fd, mode);
}

TempFile::~TempFile() {
  if (!done_) {
    fd_.reset();
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
}

void TempFile::write(std::string_view bytes) { writeAll(fd_.get(), bytes, -1, target_); }

void TempFile::flushToDisk() {
  while (::fsync(fd_.get()) != 0) {
    if (errno != EINTR) throwErrno("escribir", target_);
  }
}

void TempFile::closeACopy() {
  const int copy = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0 || ::close(copy) != 0) throwErrno("escribir", target_);
}

void TempFile::giveName() {
  if (!temp_.empty()) return;
  const std::string by_proc = "/proc/self/fd/" + std::to_string(fd_.get());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path name =
        folderOf(target_) / (temporaryPrefix(target_) + randomSuffix());
    if (::linkat(AT_FDCWD, by_proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno == ENOENT && ::linkat(fd_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)) {
      temp_ = name;
      return;
    }
    if (errno != EEXIST) throwErrno("escribir", target_);
  }
  errno = EEXIST;
  throwErrno("escribir", target_);
}

void TempFile::renameOverTarget() {
  giveName();
  if (::rename(temp_.c_str(), target_.c_str()) != 0) throwErrno("reemplazar", target_);
  done_ = true;
}

FileHandle TempFile::commitKeepOpen() {
  flushToDisk();
  renameOverTarget();
  return std::move(fd_);
}

FileHandle TempFile::replaceLocked(const std::filesystem::path& target, std::string_view bytes) {
  TempFile temp(target);
  if (!tryLockExclusive(temp.fd())) throwInUse(target);
  temp.write(bytes);
  return temp.commitKeepOpen();
}

void TempFile::commit() {
  // A delayed write error must stop the rename. The descriptor stays open
  // (and the temporary locked) until the rename is done.
  flushToDisk();
  renameOverTarget();
  if (::close(fd_.release()) != 0) throwErrno("escribir", target_);
}

void TempFile::commitClosedFirst() {
  flushToDisk();
  closeACopy();
  renameOverTarget();
  fd_.reset();  // its copy closed before the rename reported what a close reports
}

}  // namespace kex::platform
