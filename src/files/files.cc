#include "files/files.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "base/latin1.h"
#include "base/status.h"
#include "platform/file_io.h"
#include "platform/file_messages.h"
#include "platform/suite_path.h"
#include "platform/whole_file.h"
#include "runtime/failure_report.h"

namespace kex::util {
namespace {

namespace fs = std::filesystem;

Status statusOf(const platform::FileWrite& written) {
  if (written.ok()) return {};
  return Status(FailureKind::kIo, written.failure->reason);
}

Status writeText(std::string_view name, std::string_view text) {
  const auto path = kex::diskPath(name);
  if (!path) return path.status();
  return statusOf(platform::writeWholeFile(*path, text));
}

Result<std::string> readText(std::string_view name) {
  const auto path = kex::existingSuiteFile(name);
  if (!path) return path.status();
  platform::FileRead in = platform::readWholeFile(*path);
  if (!in.ok()) return Status(FailureKind::kIo, in.failure.reason);
  return std::move(*in.bytes);
}

Status copyFile(std::string_view source, std::string_view destination) {
  const auto from = kex::existingSuiteFile(source);
  if (!from) return from.status();
  const auto to = kex::diskPath(destination);
  if (!to) return to.status();
  return statusOf(platform::copyWholeFile(*from, *to));
}

// The backup's name is made from the file's name on the disk, so that an
// older backup is found whatever the case the caller wrote.
Status renameToBackup(std::string_view name) {
  const auto from = kex::diskPath(name);
  if (!from) return from.status();
  const auto to = kex::diskPath(utf8ToLatin1(backupName(from->string())));
  if (!to) return to.status();
  if (::rename(from->c_str(), to->c_str()) != 0) {
    return Status(FailureKind::kIo, platform::errnoError("renombrar", *from).what());
  }
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(*to, ec))) {
    return Status(FailureKind::kIo, platform::msg::fileMissing(*to));
  }
  return {};
}

}  // namespace

int WriteFileFromString(std::string_view name, std::string_view text) {
  const Status written = writeText(name, text);
  reportFailure(written);
  return written.ok() ? static_cast<int>(text.size()) : 0;
}

std::string ReadStringfromFile(std::string_view name) {
  Result<std::string> text = readText(name);
  reportFailure(text.status());
  return text ? std::move(text).value() : std::string();
}

int copyfile(std::string_view source, std::string_view destination) {
  const Status copied = copyFile(source, destination);
  reportFailure(copied);
  return copied.ok() ? 0 : 1;
}

std::string backupName(std::string_view name) {
  const std::size_t folder_end = name.find_last_of("/\\");
  const std::size_t file_start = folder_end == std::string_view::npos ? 0 : folder_end + 1;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < file_start) return std::string(name) + ".bak";
  return std::string(name.substr(0, dot)) + ".bak";
}

int xrename(std::string_view name) {
  const Status renamed = renameToBackup(name);
  reportFailure(renamed);
  return renamed.ok() ? 1 : 0;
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
