#include "platform/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kex::platform {
namespace {

bool isFolder(const char* path) {
  struct stat st;
  return path != nullptr && *path != '\0' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::filesystem::path tempFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (isFolder(tmpdir)) return tmpdir;
  if (isFolder("/tmp")) return "/tmp";
  return ".";
}

MadeFolder makePrivateFolder(std::string_view prefix) {
  std::string pattern = (tempFolder() / prefix).string() + "XXXXXX";
  if (!::mkdtemp(pattern.data())) return {{}, std::strerror(errno)};
  return {pattern, {}};
}

}  // namespace kex::platform
