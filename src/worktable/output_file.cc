#include "worktable/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/error.h"

namespace kex::worktable {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int err) {
  const ErrorKind kind =
      (err == EACCES || err == EPERM || err == EROFS) ? ErrorKind::kAccessDenied : ErrorKind::kIo;
  throw Error(kind, what + " " + path.string() + ": " + std::strerror(err));
}

// The mode the file gets: that of the file it replaces (a file kept private
// stays private), else what a new file gets under the umask.
mode_t fileMode(const std::filesystem::path& destination) {
  struct stat st {};
  if (::stat(destination.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(std::filesystem::path destination) : destination_(std::move(destination)) {
  std::filesystem::path folder = destination_.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ("." + destination_.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) fail("Cannot create", destination_, errno);
  temporary_ = name.data();
  ::fchmod(fd_, fileMode(destination_));
  buffer_.resize(kBufferSize);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::flush() {
  const char* p = buffer_.data();
  std::size_t left = used_;
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("Cannot write", destination_, errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  written_ += used_;
  used_ = 0;
}

void OutputFile::write(std::string_view bytes) {
  if (bytes.size() > buffer_.size() - used_) {
    flush();
    if (bytes.size() >= buffer_.size()) {
      std::string_view rest = bytes;
      while (!rest.empty()) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0) {
          if (errno == EINTR) continue;
          fail("Cannot write", destination_, errno);
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
      written_ += bytes.size();
      return;
    }
  }
  if (!bytes.empty()) std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

char* OutputFile::reserve(std::size_t n) {
  if (n > buffer_.size() - used_) flush();
  if (n > buffer_.size()) buffer_.resize(n);
  char* p = buffer_.data() + used_;
  used_ += n;
  return p;
}

void OutputFile::commit() {
  flush();
  if (::fsync(fd_) != 0) fail("Cannot write", destination_, errno);
  if (::close(fd_) != 0) {
    fd_ = -1;
    fail("Cannot write", destination_, errno);
  }
  fd_ = -1;
  if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    fail("Cannot replace", destination_, errno);
  }
  committed_ = true;
}

void writeWholeFile(const std::filesystem::path& destination, std::string_view bytes) {
  OutputFile out(destination);
  out.write(bytes);
  out.commit();
}

}  // namespace kex::worktable
