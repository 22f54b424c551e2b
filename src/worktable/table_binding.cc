#include "worktable/table_binding.h"

#include "base/error.h"

namespace kex::worktable {

// Table files come with the local table engine.
std::unique_ptr<TableBinding> TableBinding::openExclusive(const std::filesystem::path& file) {
  throw Error(ErrorKind::kIo, "Cannot open " + file.string() + ": no table engine");
}

std::unique_ptr<TableBinding> TableBinding::openShared(const std::filesystem::path& file) {
  return openExclusive(file);
}

}  // namespace kex::worktable
