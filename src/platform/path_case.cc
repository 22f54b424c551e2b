/*
 * Finds the on-disk spelling of a path by walking it from the root, or from the working folder
 * when relative. A folder is listed only where a component is not there as written, so an exact
 * name wins over one that differs in case.
 */
#include "platform/path_case.h"

#include <string>
#include <system_error>
#include <vector>

#include "base/error.h"
#include "base/latin1.h"
#include "platform/file_messages.h"

namespace kex::platform {
namespace {

bool present(const std::filesystem::path& p) {
  std::error_code ec;
  // The link itself is looked at, so a dangling link is present; a failed query counts as absent.
  return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

// The entries of `folder` named like `name` without regard to case.
std::vector<std::filesystem::path> sameNameAnyCase(const std::filesystem::path& folder,
                                                   const std::filesystem::path& name) {
  std::vector<std::filesystem::path> found;
  const std::string wanted = lower(utf8ToLatin1(name.string()));
  std::error_code ec;
  // A folder that cannot be opened sets `ec`, which skips the loop: no match, no exception.
  std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path entry = it->path().filename();
    if (lower(utf8ToLatin1(entry.string())) == wanted) found.push_back(entry);
  }
  return found;
}

}  // namespace

std::filesystem::path existingCase(const std::filesystem::path& path) {
  if (path.empty() || present(path)) return path;
  std::filesystem::path out = path.root_path();
  bool matching = true;
  for (const auto& part : path.relative_path()) {
    const std::filesystem::path next = out / part;
    // After the first miss nothing more is looked up. "." and ".." are never among a folder's
    // listed entries, so a search would miss them.
    if (!matching || part == "." || part == ".." || present(next)) {
      out = next;
      continue;
    }
    const auto found = sameNameAnyCase(out, part);
    if (found.size() > 1) {
      throw Error(ErrorKind::kIo, msg::ambiguousName(path, out / found[0], out / found[1]));
    }
    if (found.empty()) {
      matching = false;
      out = next;
    } else {
      out /= found[0];
    }
  }
  return out;
}

}  // namespace kex::platform
