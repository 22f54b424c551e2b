/*
 * Takes a suite file name to a Linux path in three steps, each function calling the one before:
 * suitePath() rewrites the text and maps the drive, diskPath() fits the letter case to the disk,
 * and existingSuiteFile() accepts only a regular file. Failures come back as a Status with a
 * Latin-1 text to show.
 */
#include "platform/suite_path.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "base/config.h"
#include "base/error.h"
#include "base/latin1.h"
#include "platform/file_messages.h"
#include "platform/path_case.h"

namespace kex {
namespace {

using namespace kex::literals;

std::string s(std::string_view latin1) { return std::string(latin1); }

}  // namespace

std::optional<std::filesystem::path> suitePath(std::string_view latin1_name) {
  std::string name(trim(latin1_name));
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (drive) {
    const std::optional<std::string> folder =
        Config::global().get(std::string("DRIVE_") + upperLatin1(name[0]));
    // An empty setting counts as unset; otherwise "C:\a.dbf" would turn into a path relative to
    // the working folder.
    if (!folder || folder->empty()) return std::nullopt;
    // With DRIVE_C=/srv/c, "c:\datos\a.dbf" leaves "/datos/a.dbf" here. The leading "/" has to go,
    // since joining an absolute path would drop /srv/c; the result is /srv/c/datos/a.dbf.
    std::string rest = name.substr(2);
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    // The configured folder is a Linux path already (UTF-8, as written).
    return std::filesystem::path(*folder) / latin1ToUtf8(rest);
  }
  if (name.empty()) return std::nullopt;
  return std::filesystem::path(latin1ToUtf8(name));
}

Result<std::filesystem::path> diskPath(std::string_view latin1_name) {
  const std::string_view name = trim(latin1_name);
  if (name.empty()) return Status(FailureKind::kInvalid, "Falta el nombre del archivo");
  auto path = suitePath(name);
  // The name is not empty here, so only an unmapped drive gives none, and the first two characters
  // are its letter and colon.
  if (!path) {
    return Status(FailureKind::kNotFound, s("La unidad "_l1) + std::string(name.substr(0, 2)) +
                                              s(" no está definida (DRIVE_"_l1) +
                                              upperLatin1(name[0]) + ") para el archivo " +
                                              std::string(name));
  }
  // existingCase() throws when two entries match; callers get that as a Status like the other
  // failures.
  try {
    return platform::existingCase(*path);
  } catch (const Error& e) {
    return Status(FailureKind::kInvalid, e.what());
  }
}

Result<std::filesystem::path> existingSuiteFile(std::string_view latin1_name) {
  auto path = diskPath(latin1_name);
  if (!path) return path;
  std::error_code ec;
  // Links are followed here, so a dangling one, present to existingCase(), is reported as missing.
  const auto status = std::filesystem::status(*path, ec);
  // A folder on the way that may not be searched, a loop of links: the
  // file may well be there, and the system's reason says what is wrong.
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
    return Status(FailureKind::kIo, platform::msg::cannot("leer", *path, ec.value()));
  }
  if (!std::filesystem::exists(status)) {
    return Status(FailureKind::kNotFound, platform::msg::fileMissing(*path));
  }
  if (std::filesystem::is_directory(status)) {
    // No call has failed at this point; EISDIR supplies the system's own wording for a folder.
    return Status(FailureKind::kInvalid, platform::msg::cannot("leer", *path, EISDIR));
  }
  if (!std::filesystem::is_regular_file(status)) {
    return Status(FailureKind::kInvalid, platform::msg::notAFile(*path));
  }
  return path;
}

}  // namespace kex
