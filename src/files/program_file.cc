#include "files/program_file.h"

#include "base/latin1.h"
#include "files/dir_listing.h"
#include "runtime/date_text.h"

#ifndef KEX_VERSION
#error "KEX_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace kex::util {

std::optional<std::filesystem::path> programFile() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe;
}

std::string getprogramname() {
  const auto exe = programFile();
  if (!exe) return {};
  return lower(utf8ToLatin1(exe->stem().string()));
}

std::string xGetVersion() { return KEX_VERSION; }

std::string xGetExeDate() {
  const auto exe = programFile();
  const auto entry = exe ? dirEntry(*exe) : std::nullopt;
  if (!entry) return {};
  return dateText(entry->date) + " " + entry->time;
}

std::shared_ptr<Array> xdir() {
  auto result = makeArray(1, static_cast<long>(kDirColumns));
  const auto exe = programFile();
  if (const auto entry = exe ? dirEntry(*exe) : std::nullopt)
    result->assign(Value(1), dirRow(*entry));
  return result;
}

}  // namespace kex::util
