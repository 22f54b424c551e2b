#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "platform/file_io.h"
#include "platform/file_messages.h"
#include "platform/temp_folder.h"

namespace kex::platform {
namespace {

namespace fs = std::filesystem;

// A copy goes through this much memory, whatever the size of the file.
constexpr std::size_t kCopyBuffer = 1 << 16;

// Writes the new content at the descriptor's position; throws kex::Error.
using ContentWriter = std::function<void(int fd)>;

FileFailure failureOf(const Error& e) { return {e.kind(), e.what()}; }

[[noreturn]] void throwNotAFile(const fs::path& path) {
  throw Error(ErrorKind::kIo, msg::notAFile(path));
}

[[noreturn]] void throwIsAFolder(std::string_view what, const fs::path& path) {
  errno = EISDIR;
  throwErrno(what, path);
}

// Opens a regular file. O_NONBLOCK keeps the open of a pipe from waiting
// for a writer (and of a device from waiting for a line); its kind is then
// taken from the opened descriptor, so that the file used is the one
// checked. The descriptor is made blocking again for its use. Opened for
// writing, it is opened for reading too (the old content is kept first).
enum class Use { kRead, kWrite };
FileHandle openRegularFile(const fs::path& path, Use use) {
  const bool reading = use == Use::kRead;
  const std::string_view what = reading ? "leer" : "escribir";
  FileHandle fd(
      ::open(path.c_str(), (reading ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) throwErrno(reading ? "abrir" : what, path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throwErrno(what, path);
  if (S_ISDIR(st.st_mode)) throwIsAFolder(what, path);
  if (!S_ISREG(st.st_mode)) throwNotAFile(path);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) throwErrno(what, path);
  return fd;
}

// Reads `from` from its position to its end into `to` at its position.
void copyStream(int from, const fs::path& from_path, int to, const fs::path& to_path) {
  std::vector<char> buffer(kCopyBuffer);
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno("leer", from_path);
    }
    if (n == 0) return;
    writeAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(n)), -1, to_path);
  }
}

std::string readRegularFile(const fs::path& path) {
  const FileHandle fd = openRegularFile(path, Use::kRead);
  struct stat st {};
  std::string bytes;
  if (::fstat(fd.get(), &st) == 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno("leer", path);
    }
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// The file a write goes to: the target of a symbolic link, else the path.
fs::path writeTarget(const fs::path& path) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (!ec) return resolved;
  }
  return path;
}

// A file of this user with no other name: a new file renamed over it takes
// nothing from another user or another name.
bool renameLosesNothing(const struct stat& st) {
  return st.st_uid == ::geteuid() && st.st_nlink == 1;
}

// Gives the new file the old one's group where it differs (a folder's
// setgid bit, a group the user gave the file); false when not allowed.
bool keepGroup(int fd, gid_t group) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  return st.st_gid == group || ::fchown(fd, static_cast<uid_t>(-1), group) == 0;
}

// Writes through a temporary renamed over the target. With `old` (the file
// there now): false, with nothing changed, when the folder does not let
// this user create the temporary or the new file cannot have the old one's
// group, so that the file is written in place instead.
bool writeByRename(const fs::path& target, const struct stat* old, const ContentWriter& content) {
  std::optional<TempFile> temporary;
  try {
    temporary.emplace(target);
  } catch (const Error& e) {
    if (old != nullptr && e.kind() == ErrorKind::kAccessDenied) return false;
    throw;
  }
  if (old != nullptr && !keepGroup(temporary->fd(), old->st_gid)) return false;
  content(temporary->fd());
  temporary->commitClosedFirst();
  return true;
}

// A file without a name in the temporary folder (readable by this user
// only), for the old content of a file written in place. It vanishes with
// its descriptor, however the program ends.
FileHandle namelessTemporary(const fs::path& for_target) {
  const fs::path folder = tempFolder();
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string pattern = (folder / ".kex-anterior-XXXXXX").string();
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
  }
  if (fd < 0) throwErrno("crear un archivo temporal para", for_target);
  return FileHandle(fd);
}

void rewind(int fd, const fs::path& path) {
  if (::lseek(fd, 0, SEEK_SET) != 0) throwErrno("escribir", path);
}

// Ends the file at the descriptor's position and flushes it to disk.
void endHere(int fd, const fs::path& path) {
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end < 0 || ::ftruncate(fd, end) != 0) throwErrno("escribir", path);
  while (::fsync(fd) != 0) {
    if (errno != EINTR) throwErrno("escribir", path);
  }
}

// Puts the old content back after a failed write in place; false when that
// failed too.
bool putBack(int file, const fs::path& target, int old) {
  try {
    rewind(old, tempFolder());
    rewind(file, target);
    copyStream(old, tempFolder(), file, target);
    endHere(file, target);
    return true;
  } catch (const Error&) {
    return false;
  }
}

// Holds the whole file with a write lock (an open file description lock,
// fcntl F_OFD_SETLK) until the descriptor closes: two writers in place at
// once would otherwise mix their bytes (and one keep the other's half
// content aside as the old one). A file another open holds locked (another
// writer, a table's record lock, an editor's lock) is refused as in use, at
// once rather than waiting on a holder that may never let go. A file system
// without such locks is written unguarded, as before.
void holdForWriting(int fd, const fs::path& path) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // l_start and l_len 0: from the start to any end
  while (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) throwInUse(path);
    return;
  }
}

// Writes into the file itself, which so keeps its owner, group, mode and
// every name it has. Its old content is copied whole to a temporary first
// and put back when the write fails, so a failure leaves the old content.
// A program killed during the write itself leaves the file part new, part
// old: the one window this way has, and the reason it is taken only where a
// rename would lose the file's owner or its other names, or is not allowed.
void writeInPlace(const fs::path& target, const ContentWriter& content) {
  removeStaleTemporaries(target);
  const FileHandle file = openRegularFile(target, Use::kWrite);
  holdForWriting(file.get(), target);
  const FileHandle old = namelessTemporary(target);
  copyStream(file.get(), target, old.get(), tempFolder());
  try {
    rewind(file.get(), target);
    content(file.get());
    endHere(file.get(), target);
  } catch (const Error& e) {
    if (putBack(file.get(), target, old.get())) throw;
    throw Error(e.kind(), std::string(e.what()) + "; no se pudo volver al contenido anterior");
  }
}

// Writes the content as the file at `path`, by rename or in place as the
// header says.
FileWrite writeWith(const fs::path& path, const ContentWriter& content) {
  try {
    if (path.empty()) {
      errno = ENOENT;
      throwErrno("escribir", path);
    }
    const fs::path target = writeTarget(path);
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) throwErrno("escribir", target);
      (void)writeByRename(target, nullptr, content);
      return FileWrite::done();
    }
    if (S_ISDIR(st.st_mode)) throwIsAFolder("escribir", target);
    if (!S_ISREG(st.st_mode)) throwNotAFile(target);
    if (!renameLosesNothing(st) || !writeByRename(target, &st, content)) {
      writeInPlace(target, content);
    }
    return FileWrite::done();
  } catch (const Error& e) {
    return FileWrite::failed(failureOf(e));
  }
}

class SystemWholeFiles final : public WholeFiles {
 public:
  FileRead read(const fs::path& path) override {
    try {
      return FileRead::of(readRegularFile(path));
    } catch (const Error& e) {
      return FileRead::failed(failureOf(e));
    }
  }

  FileWrite write(const fs::path& path, std::string_view bytes) override {
    return writeWith(path, [&](int fd) { writeAll(fd, bytes, -1, path); });
  }

  FileWrite copy(const fs::path& from, const fs::path& to) override {
    try {
      const FileHandle source = openRegularFile(from, Use::kRead);
      return writeWith(to, [&](int fd) { copyStream(source.get(), from, fd, to); });
    } catch (const Error& e) {
      return FileWrite::failed(failureOf(e));
    }
  }
};

SystemWholeFiles systemFiles;
WholeFiles* installed = &systemFiles;

}  // namespace

WholeFiles& wholeFiles() { return *installed; }

WholeFiles* setWholeFiles(WholeFiles* files) {
  WholeFiles* previous = installed;
  installed = files ? files : &systemFiles;
  return previous;
}

WholeFiles& systemWholeFiles() { return systemFiles; }

}  // namespace kex::platform
