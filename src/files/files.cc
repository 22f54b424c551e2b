#include "files/files.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "base/latin1.h"
#include "platform/suite_path.h"
#include "platform/whole_file.h"

namespace kex::util {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> pathOf(std::string_view name) { return kex::suitePath(name); }

}  // namespace

int WriteFileFromString(std::string_view name, std::string_view text) {
  const auto path = pathOf(name);
  if (!path || !platform::writeWholeFile(*path, text).ok()) return 0;
  return static_cast<int>(text.size());
}

std::string ReadStringfromFile(std::string_view name) {
  const auto path = pathOf(name);
  if (!path) return {};
  return platform::readWholeFile(*path).bytes.value_or(std::string());
}

int copyfile(std::string_view source, std::string_view destination) {
  const auto from = pathOf(source);
  const auto to = pathOf(destination);
  if (!from || !to) return 1;
  const platform::FileRead in = platform::readWholeFile(*from);
  if (!in.ok()) return 1;
  return platform::writeWholeFile(*to, *in.bytes).ok() ? 0 : 1;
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

Result<fs::path> checkRtfName(std::string& name, RtfExtensionCase extension_case) {
  if (name.find_first_of("/\\") == std::string::npos) {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (!ec) name = utf8ToLatin1(here.string()) + "/" + name;
  }
  const std::string_view text = trimRight(name);
  const std::string extension(text.substr(text.size() < 4 ? 0 : text.size() - 4));
  const bool is_rtf = extension_case == RtfExtensionCase::kAnyCase ? lower(extension) == ".rtf"
                                                                   : extension == ".rtf";
  if (!is_rtf) return {FailureKind::kInvalid, std::string(text) + ": no es un documento .rtf"};
  return kex::existingSuiteFile(text);
}

bool ChkParms(std::string& name) { return checkRtfName(name, RtfExtensionCase::kExact).ok(); }

}  // namespace kex::util
