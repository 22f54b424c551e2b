#include "files/temp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "base/latin1.h"
#include "files/program_file.h"
#include "platform/temp_folder.h"

namespace kex::util {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxTempFiles = 100;

std::string tempPrefix() { return getprogramname() + "-temp-"; }

// An ordinary file of this user, seen without following a link.
bool isOwnFile(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_uid == ::geteuid(); }

// Whether the name may be handed out (see the header).
bool isFree(const fs::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!isOwnFile(st)) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

std::string getTempDir() {
  std::string dir = utf8ToLatin1(platform::tempFolder().string());
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

void cleanTempFiles() {
  const std::string prefix = tempPrefix();
  std::error_code ec;
  for (fs::directory_iterator it(platform::tempFolder(), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (utf8ToLatin1(it->path().filename().string()).rfind(prefix, 0) != 0) continue;
    struct stat st;
    if (::lstat(it->path().c_str(), &st) == 0 && isOwnFile(st)) ::unlink(it->path().c_str());
  }
}

std::string getTempFile(std::string_view extension) {
  cleanTempFiles();
  const std::string dir = getTempDir();
  const std::string prefix = tempPrefix();
  for (int n = 1; n <= kMaxTempFiles; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", n);
    const std::string name = dir + prefix + number + "." + std::string(extension);
    if (isFree(fs::path(latin1ToUtf8(name)))) return name;
  }
  return {};
}

}  // namespace kex::util
