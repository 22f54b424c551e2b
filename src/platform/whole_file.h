// Whole files, behind one seam: the rest of the library reads a file into
// one text, writes one text as a file and copies a file here, so that a
// test can make a read or a write fail by installing files of its own.
//
//   const FileRead in = kex::platform::readWholeFile(path);
//   if (!in.ok()) report(in.failure.reason);   // "No existe el archivo ..."
//   const FileWrite out = kex::platform::writeWholeFile(path, *in.bytes);
//
// A read takes only a regular file: a pipe, a device or a folder is refused
// at once, checked on the opened descriptor (opened without waiting), so
// that no one can swap a pipe in between a check and the read.
//
// A write keeps what users expect of their file: a write that fails (a
// full disk, a late error at the close) leaves the old content, and the
// file keeps its owner, group, mode and every name it has. So the new
// content is written in one of two ways:
// - by rename: to a temporary in the same folder (a TempFile, file_io.h),
//   flushed to disk and renamed over the old file, so that even a killed
//   program leaves the old file whole. Only for a new file, or for a file of
//   this user with one name in a folder where the user may create files;
// - in place: for another user's file (as when root writes it), a file
//   with other names (hard links) or one in a folder the user may not
//   write. The old content is first copied whole to a temporary in the
//   temporary folder, and put back when the write fails; only a program
//   killed during the write itself leaves the file part new, part old.
//   The file is held locked meanwhile: one that another writer (or any
//   other lock) holds is refused as in use, never written by two at once.
// A symbolic link at the path is followed, so that the file it names gets
// the new content and the link stays. Where the file is not there yet, it
// gets the usual mode (0666 less the umask). A folder, a pipe or a device
// at the path is refused, never replaced.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kex::platform {

// Why a whole-file read or write failed: the kind the error handler would
// act on, and the reason in Spanish (Latin-1), naming the file.
struct FileFailure {
  ErrorKind kind = ErrorKind::kIo;
  std::string reason;
};

struct [[nodiscard]] FileRead {
  std::optional<std::string> bytes;  // the content, byte for byte; none on a failure
  FileFailure failure;               // why there are no bytes

  static FileRead of(std::string bytes) { return {std::move(bytes), {}}; }
  static FileRead failed(FileFailure failure) { return {std::nullopt, std::move(failure)}; }
  bool ok() const { return bytes.has_value(); }
};

struct [[nodiscard]] FileWrite {
  std::optional<FileFailure> failure;  // none: the new content is in place

  static FileWrite done() { return {}; }
  static FileWrite failed(FileFailure failure) { return {std::move(failure)}; }
  bool ok() const { return !failure.has_value(); }
};

class WholeFiles {
 public:
  virtual ~WholeFiles() = default;
  // The content of a regular file; a missing file, a folder or another kind
  // of file, or one that cannot be read, is a failure.
  virtual FileRead read(const std::filesystem::path& path) = 0;
  // Replaces the file's content with `bytes` as said at the top; on a
  // failure the old content stays.
  virtual FileWrite write(const std::filesystem::path& path, std::string_view bytes) = 0;
  // Replaces the content of `to` with that of the regular file `from`, as
  // write() does, streaming it through a small buffer (a file of any size
  // takes the same memory).
  virtual FileWrite copy(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
};

// The process's whole files: the system's, unless a test installed others.
WholeFiles& wholeFiles();
// Installs `files` (nullptr: the system's again) and returns the ones they
// replace, so that a test can put them back.
WholeFiles* setWholeFiles(WholeFiles* files);
// The system's, whatever is installed: for a test's files to pass on to.
WholeFiles& systemWholeFiles();

inline FileRead readWholeFile(const std::filesystem::path& path) { return wholeFiles().read(path); }
inline FileWrite writeWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  return wholeFiles().write(path, bytes);
}
inline FileWrite copyWholeFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  return wholeFiles().copy(from, to);
}

}  // namespace kex::platform
