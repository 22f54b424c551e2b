#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/file_io.h"
#include "platform/file_messages.h"

namespace kex::platform {
namespace {

namespace fs = std::filesystem;

FileFailure failureOf(const Error& e) { return {e.kind(), e.what()}; }

// The failure of a system call on `path`, errno taken as it is.
FileFailure systemFailure(std::string_view what, const fs::path& path) {
  return failureOf(errnoError(what, path));
}

FileRead readRegularFile(const fs::path& path) {
  const FileHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return FileRead::failed(systemFailure("abrir", path));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return FileRead::failed(systemFailure("leer", path));
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return FileRead::failed(systemFailure("leer", path));
  }
  if (!S_ISREG(st.st_mode)) return FileRead::failed({ErrorKind::kIo, msg::notAFile(path)});
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FileRead::failed(systemFailure("leer", path));
    }
    if (n == 0) return FileRead::of(std::move(bytes));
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

FileWrite replaceWholeFile(const fs::path& path, std::string_view bytes) {
  if (path.empty()) {
    errno = ENOENT;
    return FileWrite::failed(systemFailure("escribir", path));
  }
  const fs::path target = writeTarget(path);
  std::error_code ec;
  if (fs::is_directory(target, ec)) {
    errno = EISDIR;
    return FileWrite::failed(systemFailure("escribir", target));
  }
  try {
    TempFile temporary(target);
    temporary.write(bytes);
    temporary.commitClosedFirst();
    return FileWrite::done();
  } catch (const Error& e) {
    return FileWrite::failed(failureOf(e));
  } catch (const std::system_error& e) {  // the folder's listing (for stale temporaries) broke off
    return FileWrite::failed({ErrorKind::kIo, msg::cannot("escribir", target, e.code().value())});
  }
}

class SystemWholeFiles final : public WholeFiles {
 public:
  FileRead read(const fs::path& path) override { return readRegularFile(path); }
  FileWrite write(const fs::path& path, std::string_view bytes) override {
    return replaceWholeFile(path, bytes);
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
