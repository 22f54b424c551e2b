#include "files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/latin1.h"
#include "platform/suite_path.h"

namespace kex::util {
namespace {

namespace fs = std::filesystem;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, so that a late write error is seen.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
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

// The mode of the file being replaced, or what a new file gets: 0666 less
// the umask.
mode_t modeFor(const fs::path& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::optional<fs::path> pathOf(std::string_view name) { return kex::suitePath(name); }

}  // namespace

std::optional<std::string> readFileBytes(const fs::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

bool writeFileBytes(const fs::path& path, std::string_view bytes) {
  if (path.empty()) return false;
  const fs::path target = writeTarget(path);
  std::error_code ec;
  if (fs::is_directory(target, ec)) return false;
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  Descriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return false;
  const bool written = ::fchmod(fd.get(), modeFor(target)) == 0 && writeAll(fd.get(), bytes) &&
                       ::fsync(fd.get()) == 0 && fd.close() &&
                       ::rename(temp.c_str(), target.c_str()) == 0;
  if (!written) ::unlink(temp.c_str());
  return written;
}

int WriteFileFromString(std::string_view name, std::string_view text) {
  const auto path = pathOf(name);
  if (!path || !writeFileBytes(*path, text)) return 0;
  return static_cast<int>(text.size());
}

std::string ReadStringfromFile(std::string_view name) {
  const auto path = pathOf(name);
  if (!path) return {};
  return readFileBytes(*path).value_or(std::string());
}

int copyfile(std::string_view source, std::string_view destination) {
  const auto from = pathOf(source);
  const auto to = pathOf(destination);
  if (!from || !to) return 1;
  const auto bytes = readFileBytes(*from);
  if (!bytes) return 1;
  return writeFileBytes(*to, *bytes) ? 0 : 1;
}

std::string backupName(std::string_view name) {
  const std::size_t folder_end = name.find_last_of("/\\");
  const std::size_t file_start = folder_end == std::string_view::npos ? 0 : folder_end + 1;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < file_start) return std::string(name) + ".bak";
  return std::string(name.substr(0, dot)) + ".bak";
}

int xrename(std::string_view name) {
  const auto from = pathOf(name);
  const auto to = pathOf(backupName(trim(name)));
  if (!from || !to) return 0;
  if (::rename(from->c_str(), to->c_str()) != 0) return 0;
  std::error_code ec;
  return fs::exists(fs::symlink_status(*to, ec)) ? 1 : 0;
}

bool ChkParms(std::string& name) {
  if (name.find_first_of("/\\") == std::string::npos) {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (!ec) name = utf8ToLatin1(here.string()) + "/" + name;
  }
  const std::string_view text = trimRight(name);
  if (text.size() < 4 || text.substr(text.size() - 4) != ".rtf") return false;
  const auto path = pathOf(text);
  std::error_code ec;
  return path && fs::is_regular_file(*path, ec);
}

}  // namespace kex::util
