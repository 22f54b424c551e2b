/*
 * Replaces files by way of a temporary sibling and wraps POSIX descriptors, positioned I/O and
 * advisory flock locks. Bytes go through writeAll() into the temporary file, are synced, and only
 * then does a rename put them under the target name. Until that rename succeeds the destructor
 * deletes the temporary file, so an error at any earlier step leaves the target's contents
 * untouched. Failures leave errno set for throwErrno(), which picks the error kind from it.
 */
#include "table/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/latin1.h"

namespace kex::table {

std::string displayName(const std::filesystem::path& path) { return utf8ToLatin1(path.string()); }

void throwErrno(std::string_view what, const std::filesystem::path& path) {
  using namespace kex::literals;
  // Saved before anything else, since building the name may allocate or make calls that change
  // errno.
  const int e = errno;
  const std::string name = displayName(path);
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      throw Error(ErrorKind::kIo, "No existe el archivo " + name);
    case EACCES:
    case EPERM:
    case EROFS:
      throw Error(ErrorKind::kAccessDenied, "Acceso denegado al archivo " + name);
    case EWOULDBLOCK:
      throw Error(ErrorKind::kFileInUse, std::string("El archivo está en uso: "_l1) + name);
    default:
      throw Error(ErrorKind::kIo,
                  std::string(what) + " " + name + ": " + utf8ToLatin1(std::strerror(e)));
  }
}

void throwInUse(const std::filesystem::path& path) {
  // Takes the EWOULDBLOCK branch of throwErrno(), which ignores `what`, hence the empty text.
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

// A negative offset writes at the descriptor's current position. A short write continues where it
// stopped: of 10 bytes at offset 100, a write of 4 leaves 6 to go at 104.
void writeAll(int fd, std::string_view bytes, long long offset, const std::filesystem::path& path) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = offset < 0 ? ::write(fd, p, left) : ::pwrite(fd, p, left, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno("No se pudo escribir", path);
    }
    if (n == 0) {
      // A zero return sets no errno and would loop forever, so it is turned into an I/O error.
      errno = EIO;
      throwErrno("No se pudo escribir", path);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
    if (offset >= 0) offset += n;
  }
}

// False means an error or end of file before `n` bytes; `dst` may then be partly filled.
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

TempFile::TempFile(const std::filesystem::path& target) : target_(target) {
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  // Same folder as the target, because rename() cannot cross file systems. mkostemp() replaces the
  // X's in place, so `pattern` holds the real name afterwards.
  std::string pattern = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) throwErrno("No se pudo crear un archivo temporal para", target);
  fd_ = FileHandle(fd);
  temp_ = pattern;
  // mkstemp gives 0600; a new file gets the usual 0666 less the umask, a
  // replaced one keeps its mode.
  struct stat st;
  mode_t mode;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this gives 0644.
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
}

TempFile::~TempFile() {
  if (!done_) {
    fd_.reset();
    ::unlink(temp_.c_str());
  }
}

void TempFile::write(std::string_view bytes) { writeAll(fd_.get(), bytes, -1, temp_); }

void TempFile::flushToDisk() {
  while (::fsync(fd_.get()) != 0) {
    if (errno != EINTR) throwErrno("No se pudo escribir", temp_);
  }
}

FileHandle TempFile::commitKeepOpen() {
  flushToDisk();
  if (::rename(temp_.c_str(), target_.c_str()) != 0) throwErrno("No se pudo reemplazar", target_);
  done_ = true;
  return std::move(fd_);
}

// The lock belongs to the open file, not its name, so it is taken before the rename and still held
// through the returned handle: the new file never appears under the target name unlocked.
FileHandle TempFile::replaceLocked(const std::filesystem::path& target, std::string_view bytes) {
  TempFile temp(target);
  if (!tryLockExclusive(temp.fd())) throwInUse(target);
  temp.write(bytes);
  return temp.commitKeepOpen();
}

void TempFile::commit() {
  // A delayed write error must stop the rename.
  flushToDisk();
  // Released first, so the destructor cannot close the same descriptor number again if this
  // throws.
  if (::close(fd_.release()) != 0) throwErrno("No se pudo escribir", temp_);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) throwErrno("No se pudo reemplazar", target_);
  done_ = true;
}

}  // namespace kex::table
